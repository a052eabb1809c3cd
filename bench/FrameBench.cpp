// The frame benchmark: real frames of the game, drawn by its own code on SDL's dummy video
// and audio drivers in an 800 by 600 window, timed in thread CPU time and reported as a
// multiple of the machine's memory-copy floor (one copy of a 1.92 MB screen, measured in the
// same run before and after the frames; the smaller of the two medians). Also: the heap
// allocations of a steady frame, and the time from start-up to the first presented frame,
// judged in CPU time (which other programs on the machine cannot lengthen) and shown on
// the clock as well.
//
//   quorbel_bench            full run (well under a minute), one summary line per scene
//   quorbel_bench --check    short run for the test script: fails on a heap allocation in a
//                            steady frame, a failed start-up, or a frame ratio or start-up
//                            CPU time beyond twice its goal (shared machines are noisy)
//   quorbel_bench --strict   fails on anything beyond the goals themselves
//   quorbel_bench --startup  (used by the runs above) one cold start in this process
//
// Further --benchmark_* options are handed to Google Benchmark. Run it from the build folder,
// where ImgData, Sound and fonts are.
#include "FrameScenes.h"

#include "app/CFramework.h"
#include "game/CGame.h"
#include "scores/CDBConnection.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <vector>

extern char** environ;

// ---------------------------------------------------------------------------------------
// Counting heap allocations: every operator new of the program, and every allocation SDL,
// SDL_ttf and SDL_mixer make through SDL's allocator. (Plain malloc from other libraries,
// FreeType and SQLite, is not seen; neither runs in a steady frame.)

namespace
{
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void CountOne()
{
    if (g_counting.load(std::memory_order_relaxed))
    {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

void* AllocateOrThrow(std::size_t size)
{
    CountOne();
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
    {
        throw std::bad_alloc();
    }
    return p;
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t align)
{
    CountOne();
    const auto a = static_cast<std::size_t>(align);
    void* p = std::aligned_alloc(a, (size + a - 1) / a * a);
    if (p == nullptr)
    {
        throw std::bad_alloc();
    }
    return p;
}

SDL_malloc_func g_sdlMalloc = nullptr;
SDL_calloc_func g_sdlCalloc = nullptr;
SDL_realloc_func g_sdlRealloc = nullptr;
SDL_free_func g_sdlFree = nullptr;

void* SDLCALL CountingMalloc(size_t size)
{
    CountOne();
    return g_sdlMalloc(size);
}
void* SDLCALL CountingCalloc(size_t count, size_t size)
{
    CountOne();
    return g_sdlCalloc(count, size);
}
void* SDLCALL CountingRealloc(void* p, size_t size)
{
    CountOne();
    return g_sdlRealloc(p, size);
}
void SDLCALL PlainFree(void* p)
{
    g_sdlFree(p);
}

// Must run before SDL allocates anything.
void CountSdlAllocations()
{
    SDL_GetMemoryFunctions(&g_sdlMalloc, &g_sdlCalloc, &g_sdlRealloc, &g_sdlFree);
    SDL_SetMemoryFunctions(CountingMalloc, CountingCalloc, CountingRealloc, PlainFree);
}
} // namespace

void* operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return AllocateAlignedOrThrow(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return AllocateAlignedOrThrow(size, align);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    CountOne();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    CountOne();
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace
{
// ---------------------------------------------------------------------------------------
// The game under test.

constexpr std::size_t kScreenBytes =
    static_cast<std::size_t>(CFramework::kScreenWidth) * CFramework::kScreenHeight * 4;

struct Settings
{
    bool check = false;
    bool strict = false; // fail beyond the goals themselves, not twice them
    int repetitions = 11;
    double minTime = 0.06; // seconds of thread CPU time per repetition
    int startups = 3;
};

// Brings up the framework as the game does (without cursors, which the dummy driver cannot
// make) and turns the full-screen desktop window into an 800 by 600 one, so that Present
// copies the screen one to one.
bool StartFramework()
{
    CFramework* framework = CFramework::Get();
    if (!framework->InitVideo() || !framework->InitAudioAndFonts())
    {
        return false;
    }
    framework->InitStartButton();
    int w = 0;
    int h = 0;
    if (!FrameScenes::UseScreenSizedWindow(w, h))
    {
        std::fprintf(stderr, "the window is %dx%d, not 800x600\n", w, h);
        return false;
    }
    return true;
}

// A game record loaded with Init, its scores in a temporary database with three games.
struct Bench
{
    CGame game;
    std::string dbFolder;
};
Bench* g_bench = nullptr;

bool StartGame(Bench& bench)
{
    bench.game.Init();
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quorbel-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        std::perror("mkdtemp");
        return false;
    }
    bench.dbFolder = pattern;
    CDBConnection::Del();
    if (!CDBConnection::Get()->Open(bench.dbFolder + "/scores.db"))
    {
        return false;
    }
    if (!FrameScenes::StoreHighscores() || !FrameScenes::StoreOverviewRecords())
    {
        return false;
    }
    bench.game.StartPlaying();
    return true;
}

void StopGame(Bench& bench)
{
    bench.game.Free();
    std::error_code ignored;
    std::filesystem::remove_all(bench.dbFolder, ignored);
    CFramework::Get()->Quit();
}

// ---------------------------------------------------------------------------------------
// The benchmarks. Google Benchmark's CPU time is the thread's CPU time
// (CLOCK_THREAD_CPUTIME_ID), so other processes on the machine and SDL's audio thread are
// left out; every benchmark is repeated and its median is reported.

struct CopyBuffers
{
    std::vector<unsigned char> from = std::vector<unsigned char>(kScreenBytes, 0x5A);
    std::vector<unsigned char> to = std::vector<unsigned char>(kScreenBytes, 0xA5);
};

void BM_MemcpyFloor(benchmark::State& state)
{
    static CopyBuffers buffers;
    for (auto _ : state)
    {
        std::memcpy(buffers.to.data(), buffers.from.data(), kScreenBytes);
        benchmark::DoNotOptimize(buffers.to.data());
        benchmark::ClobberMemory();
    }
}

enum class Scene
{
    Play,
    Help,
    Start,
    Overview
};

// Builds the scene and draws its first frame; a scene that cannot be built as chosen ends
// the benchmark, since its figures would be of another scene.
void Prepare(Scene scene)
{
    CGame& game = g_bench->game;
    if (scene == Scene::Start)
    {
        FrameScenes::BuildStart(game);
    }
    else if (scene == Scene::Overview)
    {
        FrameScenes::BuildOverview(game);
    }
    else
    {
        if (!FrameScenes::BuildPlay(game))
        {
            std::fprintf(stderr, "the play scene's problems could not be rendered\n");
            std::exit(1);
        }
        game.m_helpVisible = scene == Scene::Help;
    }
    FrameScenes::Settle(game);
    CFramework::Get()->Present();
}

void BM_Frame(benchmark::State& state, Scene scene)
{
    Prepare(scene);
    CGame& game = g_bench->game;
    for (auto _ : state)
    {
        game.DrawFrame();
        CFramework::Get()->Present();
    }
}

void BM_Present(benchmark::State& state)
{
    Prepare(Scene::Play);
    for (auto _ : state)
    {
        CFramework::Get()->Present();
    }
}

// Collects the medians of the repetitions, by benchmark name, while the console shows all.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
                !run.error_occurred)
            {
                m_medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> m_medians; // microseconds per iteration
};

void Register(const Settings& settings)
{
    auto configure = [&settings](benchmark::internal::Benchmark* b)
    {
        b->Repetitions(settings.repetitions)
            ->MinTime(settings.minTime)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
    };
    configure(benchmark::RegisterBenchmark("memcpy_before", BM_MemcpyFloor));
    configure(benchmark::RegisterBenchmark("play", BM_Frame, Scene::Play));
    configure(benchmark::RegisterBenchmark("help", BM_Frame, Scene::Help));
    configure(benchmark::RegisterBenchmark("start", BM_Frame, Scene::Start));
    configure(benchmark::RegisterBenchmark("overview", BM_Frame, Scene::Overview));
    configure(benchmark::RegisterBenchmark("present", BM_Present));
    configure(benchmark::RegisterBenchmark("memcpy_after", BM_MemcpyFloor));
}

// Heap allocations per steady frame of a scene (after the frame that renders its texts).
double AllocationsPerFrame(Scene scene)
{
    constexpr int kFrames = 50;
    Prepare(scene);
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < kFrames; ++i)
    {
        g_bench->game.DrawFrame();
        CFramework::Get()->Present();
    }
    g_counting = false;
    return static_cast<double>(g_allocations.load()) / kFrames;
}

// The allocations of one play frame that renders its score anew: proof that the counter
// sees SDL's allocations at all (a count of 0 here would make the steady counts worthless).
long AllocationsOfARenderingFrame()
{
    Prepare(Scene::Play);
    g_bench->game.m_scoreDirty = true;
    g_allocations = 0;
    g_counting = true;
    g_bench->game.DrawFrame();
    g_counting = false;
    return g_allocations.load();
}

// ---------------------------------------------------------------------------------------
// Start-up: a fresh process brings up the framework, loads the game and presents its
// first frame (the start page); it prints the milliseconds that took, in CPU time of all
// its threads and on the clock. The CPU time is the figure that is judged: a busy machine
// makes the process wait longer, but does not make it do more.

struct Startup
{
    double cpuMs = -1.0; // negative when a start failed
    double wallMs = -1.0;
};

double ProcessCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1.0e3 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

int RunStartup()
{
    const auto begin = std::chrono::steady_clock::now();
    const double cpuBegin = ProcessCpuMs();
    if (!StartFramework())
    {
        return 1;
    }
    {
        CGame game;
        game.Init();
        game.RunFrame();
        const double cpuMs = ProcessCpuMs() - cpuBegin;
        const auto end = std::chrono::steady_clock::now();
        std::printf("%.1f %.1f\n", cpuMs,
                    std::chrono::duration<double, std::milli>(end - begin).count());
        game.Free();
    }
    CFramework::Get()->Quit();
    return 0;
}

// Runs this program with --startup in new processes; the medians of their CPU and clock
// milliseconds, or negative numbers when a start failed.
Startup MeasureStartup(int runs)
{
    std::vector<double> cpuTimes;
    std::vector<double> wallTimes;
    for (int i = 0; i < runs; ++i)
    {
        int out[2];
        if (pipe(out) != 0)
        {
            return {};
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char self[] = "/proc/self/exe";
        char mode[] = "--startup";
        char* argv[] = {self, mode, nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        std::string text;
        char buffer[128];
        ssize_t n = 0;
        while ((n = read(out[0], buffer, sizeof(buffer))) > 0)
        {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        close(out[0]);
        int status = 0;
        double cpuMs = 0.0;
        double wallMs = 0.0;
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "%lf %lf", &cpuMs, &wallMs) != 2)
        {
            return {};
        }
        cpuTimes.push_back(cpuMs);
        wallTimes.push_back(wallMs);
    }
    std::sort(cpuTimes.begin(), cpuTimes.end());
    std::sort(wallTimes.begin(), wallTimes.end());
    return {cpuTimes[cpuTimes.size() / 2], wallTimes[wallTimes.size() / 2]};
}

// ---------------------------------------------------------------------------------------

struct Goal
{
    const char* name;
    double target; // multiples of the memcpy floor
};

constexpr Goal kGoals[] = {
    {"play", 8.0}, {"help", 12.0}, {"start", 0.0}, {"overview", 0.0}, {"present", 0.0}};
constexpr double kStartupTargetMs = 300.0;

// What a figure may reach before the run fails: twice the goal for the check, since shared
// machines are noisy; the goal itself when strict; nothing fails a plain run.
double Limit(const Settings& settings, double goal)
{
    if (settings.strict)
    {
        return goal;
    }
    return settings.check ? 2.0 * goal : std::numeric_limits<double>::infinity();
}

int Report(const MedianReporter& reporter, const Settings& settings, const double allocations[4],
           long renderingAllocations, const Startup& startup)
{
    const auto& medians = reporter.m_medians;
    const auto before = medians.find("memcpy_before");
    const auto after = medians.find("memcpy_after");
    if (before == medians.end() || after == medians.end())
    {
        std::printf("the memcpy floor was not measured\n");
        return 1;
    }
    const double floor = std::min(before->second, after->second);
    int failures = 0;
    std::printf("\nmemcpy floor: %.1f us per %.2f MB copy\n", floor, kScreenBytes / 1.0e6);
    for (const Goal& goal : kGoals)
    {
        const auto found = medians.find(goal.name);
        if (found == medians.end())
        {
            continue;
        }
        const double ratio = found->second / floor;
        std::printf("%s: %.1f x memcpy", goal.name, ratio);
        if (goal.target > 0.0)
        {
            const bool missed = ratio > goal.target;
            std::printf("   (goal %.0f x%s)", goal.target, missed ? ", MISSED" : "");
            failures += ratio > Limit(settings, goal.target) ? 1 : 0;
        }
        std::printf("\n");
    }
    std::printf("heap allocations per steady frame: play %.2f, help %.2f, start %.2f, "
                "overview %.2f (operator new and SDL's allocator)\n",
                allocations[0], allocations[1], allocations[2], allocations[3]);
    std::printf("heap allocations of a play frame that renders its score: %ld\n",
                renderingAllocations);
    for (int scene = 0; scene < 4; ++scene)
    {
        failures += allocations[scene] != 0.0 ? 1 : 0;
    }
    failures += renderingAllocations == 0 ? 1 : 0;
    if (startup.cpuMs < 0.0)
    {
        std::printf("startup: failed\n");
        ++failures;
    }
    else
    {
        std::printf("startup: %.0f ms of CPU time to the first presented frame (goal %.0f ms%s), "
                    "%.0f ms on the clock\n",
                    startup.cpuMs, kStartupTargetMs,
                    startup.cpuMs > kStartupTargetMs ? ", MISSED" : "", startup.wallMs);
        failures += startup.cpuMs > Limit(settings, kStartupTargetMs) ? 1 : 0;
    }
    const bool judged = settings.check || settings.strict;
    if (judged)
    {
        std::printf("%s: %s\n", settings.strict ? "strict check" : "check",
                    failures == 0 ? "passed" : "FAILED");
    }
    return judged && failures > 0 ? 1 : 0;
}
} // namespace

int main(int argc, char** argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CountSdlAllocations();

    Settings settings;
    std::vector<char*> passOn{argv[0]};
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--startup") == 0)
        {
            return RunStartup();
        }
        if (std::strcmp(argv[i], "--strict") == 0)
        {
            settings.strict = true;
            continue;
        }
        if (std::strcmp(argv[i], "--check") == 0)
        {
            settings.check = true;
            settings.repetitions = 5;
            settings.minTime = 0.03;
            settings.startups = 1;
        }
        else
        {
            passOn.push_back(argv[i]);
        }
    }

    const Startup startup = MeasureStartup(settings.startups);

    int passOnCount = static_cast<int>(passOn.size());
    benchmark::Initialize(&passOnCount, passOn.data());
    if (benchmark::ReportUnrecognizedArguments(passOnCount, passOn.data()))
    {
        return 2;
    }
    if (!StartFramework())
    {
        return 1;
    }
    Bench bench;
    g_bench = &bench;
    if (!StartGame(bench))
    {
        return 1;
    }

    const double allocations[4] = {
        AllocationsPerFrame(Scene::Play), AllocationsPerFrame(Scene::Help),
        AllocationsPerFrame(Scene::Start), AllocationsPerFrame(Scene::Overview)};
    const long renderingAllocations = AllocationsOfARenderingFrame();

    Register(settings);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int result = Report(reporter, settings, allocations, renderingAllocations, startup);

    StopGame(bench);
    g_bench = nullptr;
    return result;
}
