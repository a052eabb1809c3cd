/* Test-only preload library: makes SDL's millisecond clock run faster (or slower) for the
 * process it is preloaded into. SDL_GetTicks and SDL_GetTicks64 return the real ticks
 * times the factor in the environment variable QUORBEL_TEST_CLOCK_SCALE (default 1). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>

typedef uint32_t (*Ticks32)(void);
typedef uint64_t (*Ticks64)(void);

static double clock_scale(void)
{
    static double scale = -1.0;
    if (scale < 0.0)
    {
        const char* text = getenv("QUORBEL_TEST_CLOCK_SCALE");
        double value = text != NULL ? strtod(text, NULL) : 1.0;
        scale = value > 0.0 ? value : 1.0;
    }
    return scale;
}

static uint64_t real_ticks(void)
{
    static Ticks64 next64 = NULL;
    static Ticks32 next32 = NULL;
    if (next64 == NULL && next32 == NULL)
    {
        next64 = (Ticks64)dlsym(RTLD_NEXT, "SDL_GetTicks64");
        if (next64 == NULL)
        {
            next32 = (Ticks32)dlsym(RTLD_NEXT, "SDL_GetTicks");
        }
    }
    return next64 != NULL ? next64() : (next32 != NULL ? next32() : 0);
}

uint64_t SDL_GetTicks64(void)
{
    return (uint64_t)((double)real_ticks() * clock_scale());
}

uint32_t SDL_GetTicks(void)
{
    return (uint32_t)SDL_GetTicks64();
}
