// Makes the seeded folders that the duplicate finder is timed on:
//
//   sorvane_duplicate_corpus c1|c2 <folder> [--seed N]
//
// c1: 60,000 files of 0 to 64 KiB in three levels of folders: 1,000 empty
//     files, a quarter of the files copies of another file, 30 % of the
//     same size as another file but of other content, the rest of sizes
//     no other file has.
// c2: 200 files of 1 to 12 MiB: 10 % copies, 5 % same-size twins that
//     differ in the last byte only, and a few hard links.
// The folder must not exist yet.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mt19937_64 generator;

void fill(std::vector<char>& data, size_t size)
{
    data.resize(size);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint64_t value = generator();
        std::memcpy(data.data() + i, &value, 8);
    }
    for (; i < size; ++i)
        data[i] = char(generator());
}

void makeDir(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

void write(const std::string& path, const std::vector<char>& data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || (size && ::write(fd, data.data(), size) != ssize_t(size)) || ::close(fd) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// File `index` of `count` spread over 20 × 10 × 10 folders.
std::string slot(const std::string& root, size_t index)
{
    const size_t leaf = index % 2000;
    const std::string a = root + "/d" + std::to_string(leaf / 100);
    const std::string b = a + "/e" + std::to_string(leaf / 10 % 10);
    const std::string c = b + "/f" + std::to_string(leaf % 10);
    makeDir(a);
    makeDir(b);
    makeDir(c);
    return c + "/file " + std::to_string(index);
}

void corpusOne(const std::string& root)
{
    constexpr size_t total = 60000, empty = 1000, originals = 7500, copies = 15000, sameSize = 18000;
    constexpr size_t unique = total - empty - originals - copies - sameSize;
    // Distinct sizes for the originals, the same-size pairs and the unique files.
    std::vector<size_t> sizes(64 * 1024);
    std::iota(sizes.begin(), sizes.end(), size_t(1));
    std::shuffle(sizes.begin(), sizes.end(), generator);
    size_t nextSize = 0;

    std::vector<size_t> order(total);
    std::iota(order.begin(), order.end(), size_t(0));
    std::shuffle(order.begin(), order.end(), generator);
    size_t next = 0;
    std::vector<char> data;

    for (size_t i = 0; i < empty; ++i)
        write(slot(root, order[next++]), data, 0);
    // Originals with one to three copies each, 15,000 copies in all.
    static_assert(copies == originals * 2);
    size_t copiesLeft = copies;
    for (size_t i = 0; i < originals; ++i) {
        const size_t size = sizes[nextSize++];
        fill(data, size);
        const size_t count = 1 + i % 3;  // two on average
        copiesLeft -= count;
        for (size_t k = 0; k <= count; ++k)
            write(slot(root, order[next++]), data, size);
    }
    if (copiesLeft != 0)
        std::abort();
    for (size_t i = 0; i < sameSize / 2; ++i) {
        const size_t size = sizes[nextSize++];
        for (int k = 0; k < 2; ++k) {
            fill(data, size);
            write(slot(root, order[next++]), data, size);
        }
    }
    for (size_t i = 0; i < unique; ++i) {
        const size_t size = sizes[nextSize++];
        fill(data, size);
        write(slot(root, order[next++]), data, size);
    }
}

void corpusTwo(const std::string& root)
{
    constexpr size_t total = 200, copies = 20, twins = 10, links = 4;
    const auto sizeOf = [] { return size_t(1 + generator() % 12) * 1024 * 1024 - generator() % 4096; };
    std::vector<char> data;
    size_t index = 0;
    const auto name = [&] {
        const std::string folder = root + "/set" + std::to_string(index % 4);
        makeDir(folder);
        return folder + "/file " + std::to_string(index++);
    };
    std::vector<std::string> firsts;
    for (size_t i = 0; i < copies; ++i) {
        const size_t size = sizeOf();
        fill(data, size);
        const std::string first = name();
        write(first, data, size);
        write(name(), data, size);
        firsts.push_back(first);
    }
    for (size_t i = 0; i < twins / 2; ++i) {
        const size_t size = sizeOf();
        fill(data, size);
        write(name(), data, size);
        data[size - 1] = char(data[size - 1] ^ 1);
        write(name(), data, size);
    }
    while (index < total - links) {
        const size_t size = sizeOf();
        fill(data, size);
        write(name(), data, size);
    }
    for (size_t i = 0; i < links; ++i) {
        if (::link(firsts[i].c_str(), name().c_str()) != 0) {
            std::perror("link");
            std::exit(1);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 5 && std::strcmp(argv[3], "--seed") == 0)) {
        std::fputs("usage: sorvane_duplicate_corpus c1|c2 <folder> [--seed N]\n", stderr);
        return 2;
    }
    generator.seed(argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 20261216);
    const std::string kind = argv[1];
    const std::string root = argv[2];
    if (::mkdir(root.c_str(), 0755) != 0) {
        std::perror(root.c_str());
        return 1;
    }
    if (kind == "c1")
        corpusOne(root);
    else if (kind == "c2")
        corpusTwo(root);
    else
        return 2;
    return 0;
}
