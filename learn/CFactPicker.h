// CFactPicker: which problem the next apple carries in Üben, from the player's learning
// record of the chosen kind and number range (Learning.h), as the game goes:
// - a problem the child missed comes back within the next kReturnWithin apples after it
//   left play, again and again until it needs no more quick answers (the earliest first
//   when several wait; only when more than kReturnWithin wait at once can one come later);
// - problems never met enter a few at a time: a new one only while fewer than kWorkingSet
//   problems of the range are met but not yet known (an apple of a new problem still on its
//   way down does not count: it has not shown yet whether the child knows it);
// - known problems come back now and then: those due again (Learning::IsDue) sooner, the
//   others rarely, the less often the higher their box.
// Within these weights every draw is random, from the game's one generator (std::rand), so
// a seed repeats an Üben game as it does any other. The picker also keeps what rose in the
// game: the problems that end it known better than they began it.
#pragma once

#include "learn/PracticeFact.h"
#include "learn/Problem.h"

#include <map>
#include <vector>

class CFactPicker
{
public:
    static constexpr long long kReturnWithin = 5;
    static constexpr int kWorkingSet = 4;
    // The odds of the kinds of draw, where each has a problem to give: a problem being
    // learnt, a new one, a known one due again, and another known one.
    static constexpr int kLearningWeight = 10;
    static constexpr int kNewWeight = 6;
    static constexpr int kDueWeight = 4;
    static constexpr int kKnownWeight = 1;

    // Forgets everything: a new game.
    void Clear();
    // True when the record of the kind was loaded in this game.
    bool HasKind(ProblemKind kind) const;
    // Takes the player's record of a kind (the facts as the database keeps them) into the
    // game; a kind already loaded keeps what happened to it in this game.
    void Load(ProblemKind kind, const std::vector<PracticeFact>& record);
    // The problem of the next apple of the kind and range; `inPlay` holds the problems of
    // the apples still in play, which are not drawn again while others can be; `now` is the
    // calendar second, which tells the known problems that are due again.
    Problem Next(ProblemKind kind, int range, const std::vector<Problem>& inPlay, long long now);
    // An apple with the problem left play, with the outcome (Learning.h) at calendar
    // second `now`.
    void Left(const Problem& problem, char outcome, long long now);

    // The learning state of a problem as it stands now (a default one for a problem never
    // met).
    LearningState StateOf(const Problem& problem) const;
    // The problems known better at the end than at the start of the game, in the order in
    // which they rose. A problem met for the first time starts as its first outcome shows
    // it: known already when it was answered quickly.
    std::vector<Problem> Learnt() const;
    // How many problems of the kind and range are not known (Learning::IsKnown) yet.
    int Unknown(ProblemKind kind, int range) const;
    // How many apples were picked in this game.
    long long Picked() const { return m_picked; }

private:
    struct Entry
    {
        LearningState m_state;
        bool m_met = false;        // shown at any time, in this game or before
        int m_startRank = -1;      // its mastery at the start of the game (-1: not yet known)
        long long m_returnBy = -1; // apple number by which it must come back (-1: not waiting)
    };

    Entry& EntryOf(const Problem& problem);
    // One of the known problems that are not due (not empty), the lower boxes more often.
    Problem PickKnown(const std::vector<Problem>& known) const;
    // The entry's mastery as a rank: 0 to practise, 1 slow, 2 quick.
    static int Rank(const Entry& entry);

    std::map<Problem, Entry> m_entries;
    std::vector<ProblemKind> m_kinds;
    std::vector<Problem> m_rose;
    long long m_picked = 0;
};
