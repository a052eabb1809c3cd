// The background music: a text score (tempo, meter, length in bars, a ping-pong echo and
// voices of notes for the instruments) parsed and rendered as a seamless loop.
//
// Score syntax, one statement per line, '#' starts a comment:
//   tempo 100                     beats per minute
//   meter 4                       beats per bar
//   bars 20                       length of the loop
//   peak -10                      the loop is scaled so that its loudest sample is this (dBFS)
//   echo beats=0.75 feedback=0.3 level=0.5
//   voice NAME instrument=marimba gain=1 pan=0 echo=0 strum=0 accent=0
//     ...notes on the following lines...
// Notes: PITCH[/BEATS][@VELOCITY], e.g. C5/0.5 or F#4@0.7; a chord joins pitches with '+'
// (C4+E4+G4/1); "r" is a rest, "x" a percussion hit; BEATS carries over to the next note
// when left out. "|" asserts a bar line; "[ ... ]x3" plays the bracketed notes three times.
#pragma once

#include "Dsp.h"
#include "Instruments.h"

#include <string>
#include <vector>

namespace synth
{

struct ScoreNote
{
    double beat = 0.0;        // onset, in beats from the start of the loop
    double beats = 0.0;       // length
    std::vector<int> pitches; // MIDI numbers; empty for a percussion hit
    double velocity = 1.0;
};

struct ScoreVoice
{
    std::string name;
    Instrument instrument = Instrument::Marimba;
    double gain = 1.0;
    double pan = 0.0;
    double echoSend = 0.0;
    double strum = 0.0; // seconds between the notes of a chord
    // Metric accent: notes off the bar's first beat lose this share of their velocity,
    // notes between the beats twice that.
    double accent = 0.0;
    std::vector<ScoreNote> notes;
};

struct Score
{
    double tempo = 100.0;
    int meter = 4;
    int bars = 0;
    double peakDb = -10.0;
    double echoBeats = 0.75;
    double echoFeedback = 0.3;
    double echoLevel = 0.0;
    std::vector<ScoreVoice> voices;
};

bool ParseScore(const std::string& path, Score& score, std::string& error);

// Renders exactly bars * meter beats. Every sound that rings past the end of the loop is
// wrapped around to its start, and the echo runs in a circle, so the loop has no seam.
// Fails only on a score that renders silence.
bool RenderScore(const Score& score, StereoBuffer& out, std::string& error);

} // namespace synth
