// CGame::Init and CGame::Free: the game's start values, the witch, the score database, the
// sounds and sprites of the asset table, the horses; and their release at the end.
#include "game/AssetTable.h"

#include "app/CFramework.h"
#include "app/ShowError.h"
#include "game/CWitch.h"
#include "media/CMySound.h"
#include "media/CSprite.h"
#include "scores/CDBConnection.h"
#include "scores/ScorePath.h"

namespace
{
// The frame geometry, file and colour key come from the picture's line in the art manifest.
// A picture loaded whole, with Load.
constexpr SpriteAsset Whole(CSprite* CGame::*field, const BakedPicture& picture)
{
    // Positional, so the values must follow the member order of SpriteAsset. The zeros after the
    // keyed flag are the alpha and the horse side: not translucent, no horse.
    return {field, picture.file, false, 0, 0, 0, picture.keyed, 0, 0};
}
// A sheet drawn whole (a frame count of 0), optionally translucent.
constexpr SpriteAsset Sheet(CSprite* CGame::*field, const BakedPicture& picture, int alpha = 0)
{
    // Starts from Whole and leaves its frame count at 0. With m_sheet set, Init takes the
    // LoadSheet branch instead of Load.
    SpriteAsset asset = Whole(field, picture);
    asset.m_sheet = true;
    asset.m_frameWidth = picture.frameWidth;
    asset.m_frameHeight = picture.frameHeight;
    asset.m_alpha = alpha;
    return asset;
}
// A sheet drawn frame by frame, optionally the sheet of a horse.
constexpr SpriteAsset Frames(CSprite* CGame::*field, const BakedPicture& picture, int horseSide = 0)
{
    SpriteAsset asset = Sheet(field, picture);
    asset.m_frameCount = picture.frameCount;
    asset.m_horseSide = horseSide;
    return asset;
}
} // namespace

// Init walks this table from top to bottom, so the left horse enters m_horses before the right
// one. Free does not use the table: a sprite added here also needs its own DeleteSprite there.
const std::array<SpriteAsset, 11> kSpriteAssets{{
    Whole(&CGame::m_treeSprite, BakedPictures::kBaum),
    Whole(&CGame::m_gameOverSprite, BakedPictures::kGameover2),
    Frames(&CGame::m_appleSprite, BakedPictures::kApple5),
    Frames(&CGame::m_effectSprite, BakedPictures::kBonus3),
    Frames(&CGame::m_horseLeftSprite, BakedPictures::kPferdleft, CHorse::kLeft),
    Frames(&CGame::m_horseRightSprite, BakedPictures::kPferdright, CHorse::kRight),
    Frames(&CGame::m_livesSprite, BakedPictures::kLives),
    Sheet(&CGame::m_scoreLabelSprite, BakedPictures::kShowscore),
    Sheet(&CGame::m_startPageSprite, BakedPictures::kStartpage),
    Sheet(&CGame::m_helpSprite, BakedPictures::kHelpscreen),
    Sheet(&CGame::m_helpBackSprite, BakedPictures::kHelpscreenBack, 180),
}};

namespace
{
struct SoundAsset
{
    const char* m_file;
    int m_type;
};

constexpr std::array<SoundAsset, 4> kSoundAssets{{
    {"Sound/sound.wav", CMySound::ST_MUSIC},
    {"Sound/boing.wav", CMySound::ST_BOING},
    {"Sound/success.wav", CMySound::ST_SUCCESS},
    {"Sound/fail.wav", CMySound::ST_FAIL},
}};

} // namespace

// Meant to run once for a record: it overwrites the owning pointers without releasing them and
// appends to m_horses without emptying it. The framework's screen has to exist before, because
// each sprite is given that pointer here.
void CGame::Init()
{
    m_spawnInterval = kStartSpawnInterval;
    m_difficultyTimer = 0.0f;
    m_score = 0;
    m_state = GS_START;
    m_playerName.clear();
    m_nameDirty = false;
    m_answer.clear();
    m_helpVisible = false;
    // No score text is rendered yet; the flag makes the first DrawScore render one.
    m_scoreDirty = true;
    m_highscoreDirty = true;
    m_numberRange = 10;
    m_additionMode = true;
    m_timesMode = false;
    m_divisionMode = false;
    m_scoreStored = false;

    m_witch = new CWitch();
    m_witch->Init();

    std::string databasePath;
    if (!ScorePath::DatabasePath(databasePath))
    {
        ShowError("Datenbankpfad nicht gefunden!", "Dateifehler", false);
        ExitAfterFatalError();
    }
    CDBConnection::Get()->Open(databasePath);

    for (const SoundAsset& sound : kSoundAssets)
    {
        CMySound::Get()->Load(sound.m_file, sound.m_type);
    }

    for (const SpriteAsset& asset : kSpriteAssets)
    {
        auto* sprite = new CSprite();
        sprite->m_target = CFramework::Get()->m_screen;
        // The table names the CGame member that owns the sprite, and this stores it there through
        // the member pointer.
        this->*asset.m_field = sprite;
        if (asset.m_sheet)
        {
            sprite->LoadSheet(asset.m_file, asset.m_frameCount, asset.m_frameWidth,
                              asset.m_frameHeight);
        }
        else
        {
            sprite->Load(asset.m_file);
        }
        if (asset.m_keyed)
        {
            sprite->SetColorKey();
        }
        // 0 leaves the sprite as loaded. Other values have to stay within 1 to 255 to survive the
        // cast; the help background's 180 does.
        if (asset.m_alpha > 0)
        {
            sprite->SetTranslucent(static_cast<Uint8>(asset.m_alpha));
        }
        // Side 0 means no horse, so the test relies on kLeft and kRight both being nonzero. The
        // horse only borrows the sprite, which the CGame member keeps owning.
        if (asset.m_horseSide != 0)
        {
            CHorse horse;
            horse.Init(asset.m_horseSide, sprite);
            m_horses.push_back(horse);
        }
    }

    // Already beyond the start interval of 3.5 seconds, so if SpawnApples finds these values it
    // makes an apple on its first call. It makes just one, as it then sets the timer to 0 and
    // drops the rest.
    m_spawnTimer = 10.5f;
    m_running = true;
}

void CGame::Free()
{
    // The records stay in the list, without their texts.
    for (CApple& apple : m_apples)
    {
        // The pointer is emptied too, so a later ClearApples or EraseApple finds no text to free
        // twice.
        FreeAppleText(apple);
    }

    // Stores still waiting in m_pending are not tried here, so the last RetryPending has to come
    // before Free.
    CDBConnection::Del();

    if (m_witch != nullptr)
    {
        m_witch->Free();
        delete m_witch;
        m_witch = nullptr;
    }

    // From here on the horses in m_horses hold pointers to deleted sprites, so UpdateHorses must
    // not run after Free.
    DeleteSprite(m_appleSprite);
    DeleteSprite(m_effectSprite);
    DeleteSprite(m_horseLeftSprite);
    DeleteSprite(m_horseRightSprite);
    DeleteSprite(m_treeSprite);
    DeleteSprite(m_gameOverSprite);
    DeleteSprite(m_livesSprite);
    DeleteSprite(m_scoreLabelSprite);
    DeleteSprite(m_startPageSprite);
    DeleteSprite(m_helpSprite);
    DeleteSprite(m_helpBackSprite);

    FreeSurface(m_scoreText);
    FreeSurface(m_nameText);
    FreeSurface(m_highscorePanel);
    FreeSurface(m_lernstandPage);
    FreeSurface(m_overviewPage);
    FreeSurface(m_reportNotice);
    FreeSurface(m_lessonText);
    // Bound by reference, so FreeSurface gets the array's own element and not a copy of the
    // pointer.
    for (SDL_Surface*& text : m_learntText)
    {
        FreeSurface(text);
    }
    for (SDL_Surface*& text : m_choiceText)
    {
        FreeSurface(text);
    }
}
