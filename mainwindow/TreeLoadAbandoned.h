#pragma once

/**
 * Unwinds a tree load whose tree was rebuilt, or whose parent node went away, while it let
 * events run; also ends the current handler after a refused node has ended the program.
 */
struct TreeLoadAbandoned
{
};
