// Release: lets go of what an owner holds through a pointer, with the library's own free
// function, and empties the pointer, so that a second release finds nothing to free. Every
// free-then-empty pair of the program goes through it.
#pragma once

template <typename T, typename FreeFunction> void Release(T*& held, FreeFunction free)
{
    if (held != nullptr)
    {
        free(held);
        held = nullptr;
    }
}
