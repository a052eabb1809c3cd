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

// clang-format off
const std::array<SpriteAsset, 11> kSpriteAssets{{
    {&CGame::m_treeSprite,        "ImgData/baum.bmp",             false,   0,   0,  0, false,   0, 0},
    {&CGame::m_gameOverSprite,    "ImgData/gameover2.bmp",        false,   0,   0,  0, false,   0, 0},
    {&CGame::m_appleSprite,       "ImgData/apple5.bmp",           true,   64,  64, 20, true,    0, 0},
    {&CGame::m_effectSprite,      "ImgData/bonus3.bmp",           true,   64,  64,  6, true,    0, 0},
    {&CGame::m_horseLeftSprite,   "ImgData/pferdleft.bmp",        true,  270, 211,  4, true,    0, CHorse::kLeft},
    {&CGame::m_horseRightSprite,  "ImgData/pferdright.bmp",       true,  270, 211,  4, true,    0, CHorse::kRight},
    {&CGame::m_livesSprite,       "ImgData/lives.bmp",            true,  128,  40,  4, true,    0, 0},
    {&CGame::m_scoreLabelSprite,  "ImgData/showscore.bmp",        true,   99,  33,  0, true,    0, 0},
    {&CGame::m_startPageSprite,   "ImgData/startpage.bmp",        true,  800, 600,  0, false,   0, 0},
    {&CGame::m_helpSprite,        "ImgData/helpscreen.bmp",       true,  600, 525,  0, true,    0, 0},
    {&CGame::m_helpBackSprite,    "ImgData/helpscreen_back.bmp",  true,  600, 525,  0, true,  180, 0},
}};
// clang-format on

namespace
{
struct SoundAsset
{
    const char* file;
    int type;
};

constexpr std::array<SoundAsset, 4> kSoundAssets{{
    {"Sound/sound.wav", CMySound::ST_MUSIC},
    {"Sound/boing.wav", CMySound::ST_BOING},
    {"Sound/success.wav", CMySound::ST_SUCCESS},
    {"Sound/fail.wav", CMySound::ST_FAIL},
}};

} // namespace

void CGame::Init()
{
    m_spawnInterval = 3.5f;
    m_difficultyTimer = 0.0f;
    m_score = 0;
    m_state = GS_START;
    m_playerName.clear();
    m_nameDirty = false;
    m_answer.clear();
    m_helpVisible = false;
    m_scoreDirty = true;
    m_highscoreDirty = true;
    m_numberRange = 10;
    m_additionMode = true;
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
        CMySound::Get()->Load(sound.file, sound.type);
    }

    for (const SpriteAsset& asset : kSpriteAssets)
    {
        auto* sprite = new CSprite();
        sprite->m_target = CFramework::Get()->m_screen;
        this->*asset.field = sprite;
        if (asset.sheet)
        {
            sprite->LoadSheet(asset.file, asset.frameCount, asset.frameWidth, asset.frameHeight);
        }
        else
        {
            sprite->Load(asset.file);
        }
        if (asset.keyed)
        {
            sprite->SetColorKey();
        }
        if (asset.alpha > 0)
        {
            sprite->SetTranslucent(static_cast<Uint8>(asset.alpha));
        }
        if (asset.horseSide != 0)
        {
            CHorse horse;
            horse.Init(asset.horseSide, sprite);
            m_horses.push_back(horse);
        }
    }

    m_spawnTimer = 10.5f;
    m_running = true;
}

void CGame::Free()
{
    for (CApple& apple : m_apples)
    {
        FreeSurface(apple.m_textSurface);
    }

    CDBConnection::Del();

    if (m_witch != nullptr)
    {
        m_witch->Free();
        delete m_witch;
        m_witch = nullptr;
    }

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
}
