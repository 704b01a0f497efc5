// Writes a synthetic folder tree for the size benchmark: by default about
// 1,000,000 files in 100,000 folders, file sizes from a realistic spread
// (many empty and small files, fewer middle-sized ones, a few large sparse
// ones), some hidden files and folders, symbolic links (to files, to
// folders, dangling, and back to the top) and hard links. Deterministic for
// a given seed. About 3.5 GB on a file system with 4 KiB blocks.
//
//   sorvane_tree_generator <folder> [--files N] [--folders N] [--seed N] [--threads N]
//
// The folder must not exist yet, or be empty.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Folder {
    int parent;
    std::string path;
};

void fail(const std::string& what)
{
    std::fprintf(stderr, "sorvane_tree_generator: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// Logical size of file `index`: 35% empty, 55% up to one block, 9% up to
// 16 KiB, 1% large (1 MB to 64 MB, written sparse except the first 8 KiB).
struct FileShape {
    int64_t size;
    bool sparse;
};

FileShape shapeOf(std::mt19937_64& rng)
{
    const double pick = std::uniform_real_distribution<double>(0, 1)(rng);
    if (pick < 0.35)
        return {0, false};
    if (pick < 0.90)
        return {std::uniform_int_distribution<int64_t>(1, 4096)(rng), false};
    if (pick < 0.99)
        return {std::uniform_int_distribution<int64_t>(4097, 16384)(rng), false};
    return {std::uniform_int_distribution<int64_t>(1'000'000, 64'000'000)(rng), true};
}

void writeFile(const std::string& path, const FileShape& shape, const std::vector<char>& data)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("create " + path);
    const int64_t written = shape.sparse ? 8192 : shape.size;
    int64_t left = written;
    while (left > 0) {
        const ssize_t n = ::write(fd, data.data(), size_t(std::min<int64_t>(left, int64_t(data.size()))));
        if (n < 0)
            fail("write " + path);
        left -= n;
    }
    if (shape.sparse && ::ftruncate(fd, shape.size) != 0)
        fail("truncate " + path);
    ::close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [--files N] [--folders N] [--seed N] [--threads N]\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    long files = 1'000'000;
    long folders = 100'000;
    unsigned long seed = 20240501;
    int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const long value = std::strtol(argv[i + 1], nullptr, 10);
        if (option == "--files")
            files = value;
        else if (option == "--folders")
            folders = std::max(1L, value);
        else if (option == "--seed")
            seed = (unsigned long)value;
        else if (option == "--threads")
            threads = int(std::max(1L, value));
    }

    if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST)
        fail("mkdir " + root);

    // A random recursive tree: each folder hangs below an earlier one, which
    // gives the uneven, mostly shallow shape of real home folders.
    std::mt19937_64 rng(seed);
    std::vector<Folder> tree;
    tree.reserve(size_t(folders));
    tree.push_back({-1, root});
    for (long i = 1; i < folders; ++i) {
        const int parent = int(std::uniform_int_distribution<long>(0, i - 1)(rng));
        const bool hidden = std::uniform_int_distribution<int>(0, 99)(rng) < 2;
        std::string name = (hidden ? ".cache-" : "folder-") + std::to_string(i);
        if (std::uniform_int_distribution<int>(0, 499)(rng) == 0)
            name += ".app";  // a few packages: entered and counted like folders
        tree.push_back({parent, tree[size_t(parent)].path + "/" + name});
    }
    for (size_t i = 1; i < tree.size(); ++i) {
        if (::mkdir(tree[i].path.c_str(), 0755) != 0)
            fail("mkdir " + tree[i].path);
    }

    // Files, spread over the folders, written by several threads.
    struct Planned {
        std::string path;
        FileShape shape;
    };
    std::vector<Planned> planned;
    planned.reserve(size_t(files));
    for (long i = 0; i < files; ++i) {
        const auto& folder = tree[size_t(std::uniform_int_distribution<long>(0, folders - 1)(rng))];
        const bool hidden = std::uniform_int_distribution<int>(0, 99)(rng) < 3;
        std::string name = (hidden ? ".file-" : "file-") + std::to_string(i) + ".dat";
        planned.push_back({folder.path + "/" + name, shapeOf(rng)});
    }
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            const std::vector<char> data(64 * 1024, 'x');
            for (size_t i = next++; i < planned.size(); i = next++)
                writeFile(planned[i].path, planned[i].shape, data);
        });
    }
    for (auto& worker : workers)
        worker.join();

    // Links: to files, to folders, to nothing, and back to the top (a walk
    // that followed them would count twice or never end); a few hard links.
    const long links = files / 200;
    for (long i = 0; i < links; ++i) {
        const auto& folder = tree[size_t(std::uniform_int_distribution<long>(0, folders - 1)(rng))];
        const std::string link = folder.path + "/link-" + std::to_string(i);
        std::string target;
        switch (i % 4) {
        case 0: target = planned[size_t(std::uniform_int_distribution<long>(0, files - 1)(rng))].path; break;
        case 1: target = tree[size_t(std::uniform_int_distribution<long>(0, folders - 1)(rng))].path; break;
        case 2: target = folder.path + "/missing-" + std::to_string(i); break;
        default: target = root; break;
        }
        if (::symlink(target.c_str(), link.c_str()) != 0)
            fail("symlink " + link);
    }
    const long hardLinks = files / 1000;
    for (long i = 0; i < hardLinks && files > 0; ++i) {
        const auto& folder = tree[size_t(std::uniform_int_distribution<long>(0, folders - 1)(rng))];
        const std::string link = folder.path + "/hard-" + std::to_string(i) + ".dat";
        const std::string& target = planned[size_t(std::uniform_int_distribution<long>(0, files - 1)(rng))].path;
        if (::link(target.c_str(), link.c_str()) != 0)
            fail("link " + link);
    }
    std::printf("%s: %ld files, %ld folders, %ld symbolic links, %ld hard links\n", root.c_str(), files, folders,
                links, hardLinks);
    return 0;
}
