// Moves paths to the Trash the way the program does.
//
//   sorvane_trash_bench move <path>...
//
// With HOME, XDG_DATA_HOME and SORVANE_SYSTEM_ROOT as the program reads them,
// moves each path in turn and prints one JSON line per path:
//
//   {"path":"...","trashedPath":"..." or null,"error":null or "text"}
//
// A failed move is reported on its line; the exit status is 0 once the
// arguments were understood.

#include "JsonText.h"
#include "platform/Home.h"
#include "platform/Trash.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "move") != 0) {
        std::fprintf(stderr, "usage: sorvane_trash_bench move <path>...\n");
        return 2;
    }
    const Trash trash(Home::path());
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const Trash::MoveResult moved = trash.moveToTrash(path);
        const std::string line = "{\"path\":" + JsonText::json(path) + ",\"trashedPath\":" +
                                 (moved.ok() ? JsonText::json(moved.trashedPath) : std::string("null")) +
                                 ",\"error\":" + (moved.ok() ? std::string("null") : JsonText::json(moved.error->description)) +
                                 "}\n";
        std::fputs(line.c_str(), stdout);
    }
    return 0;
}
