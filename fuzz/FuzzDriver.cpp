// Runs a fuzzing entry point without libFuzzer: every file of a seed corpus,
// then a fixed number of mutations of them drawn from a seeded generator, so
// that a run is the same on every machine and can be repeated. A crash or an
// abort ends the process (and so fails the test that runs it); the input
// that caused it is written to the crash file first, when one is named.
//
//   driver CORPUS-FOLDER [--mutations N] [--seed S] [--crash-file PATH]

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

// Inputs grown by repeating a span stop at this size.
constexpr size_t kMaxInputSize = 4 * 1024 * 1024;

// splitmix64: small, fast and the same everywhere (the standard
// distributions are not).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number below `bound` (which is not 0).
    size_t below(size_t bound) { return size_t(next() % bound); }

private:
    uint64_t state_;
};

// Bytes that mean something to the formats read here.
constexpr uint8_t kInteresting[] = {0x00, 0xFF, 0x7F, 0x80, 0x0F, 0x10, 0x5F, 0x6F, 0xAF, 0xDF, 0xD0, 0xA0,
                                    '<',  '>',  '/',  '"',  '\'', '?',  '!',  '-',  '[',  ']',  '=',  ';',
                                    '\\', '&',  '#',  ' ',  '\n'};

uint8_t interestingByte(Random& random)
{
    return random.below(4) == 0 ? uint8_t(random.next()) : kInteresting[random.below(sizeof kInteresting)];
}

void mutate(Bytes& input, const std::vector<Bytes>& corpus, Random& random)
{
    const size_t size = input.size();
    switch (random.below(7)) {
    case 0:  // flip a bit
        if (size > 0)
            input[random.below(size)] ^= uint8_t(1u << random.below(8));
        break;
    case 1:  // overwrite a byte
        if (size > 0)
            input[random.below(size)] = interestingByte(random);
        break;
    case 2: {  // insert a few bytes
        const size_t at = random.below(size + 1);
        const size_t count = 1 + random.below(8);
        Bytes inserted;
        for (size_t i = 0; i < count; ++i)
            inserted.push_back(interestingByte(random));
        input.insert(input.begin() + std::ptrdiff_t(at), inserted.begin(), inserted.end());
        break;
    }
    case 3: {  // delete a span
        if (size == 0)
            break;
        const size_t at = random.below(size);
        const size_t count = 1 + random.below(std::min<size_t>(16, size - at));
        input.erase(input.begin() + std::ptrdiff_t(at), input.begin() + std::ptrdiff_t(at + count));
        break;
    }
    case 4: {  // splice in a span of another input
        const Bytes& other = corpus[random.below(corpus.size())];
        if (other.empty())
            break;
        const size_t from = random.below(other.size());
        const size_t count = 1 + random.below(std::min<size_t>(64, other.size() - from));
        const size_t at = random.below(size + 1);
        if (random.below(2) == 0) {
            input.insert(input.begin() + std::ptrdiff_t(at), other.begin() + std::ptrdiff_t(from),
                         other.begin() + std::ptrdiff_t(from + count));
        } else {
            input.resize(std::max(size, at + count));
            std::copy_n(other.begin() + std::ptrdiff_t(from), count, input.begin() + std::ptrdiff_t(at));
        }
        break;
    }
    case 5:
    case 6: {  // repeat a span in place, now and then very often (deep nesting)
        if (size == 0)
            break;
        size_t at = random.below(size);
        size_t count = 1 + random.below(std::min<size_t>(32, size - at));
        if (random.below(2) == 0) {
            // A whole tag, from its "<" to the next ">".
            const auto open = std::find(input.begin() + std::ptrdiff_t(at), input.end(), '<');
            const auto close = std::find(open, input.end(), '>');
            if (close != input.end()) {
                at = size_t(open - input.begin());
                count = size_t(close - open) + 1;
            }
        }
        size_t times = random.below(16) == 0 ? 20000 + random.below(200000) : 1 + random.below(8);
        times = std::min(times, (kMaxInputSize - std::min(kMaxInputSize, size)) / count);
        const Bytes span(input.begin() + std::ptrdiff_t(at), input.begin() + std::ptrdiff_t(at + count));
        Bytes repeated;
        repeated.reserve(span.size() * times);
        for (size_t i = 0; i < times; ++i)
            repeated.insert(repeated.end(), span.begin(), span.end());
        input.insert(input.begin() + std::ptrdiff_t(at), repeated.begin(), repeated.end());
        break;
    }
    }
}

// What the crash handler writes out.
const uint8_t* currentData = nullptr;
size_t currentSize = 0;
const char* crashFile = nullptr;

void writeAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n <= 0)
            return;
        bytes += n;
        size -= size_t(n);
    }
}

void onCrash(int signal)
{
    static const char message[] = "fuzz driver: the input crashed the target\n";
    writeAll(STDERR_FILENO, message, sizeof message - 1);
    if (crashFile) {
        const int fd = ::open(crashFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) {
            writeAll(fd, currentData, currentSize);
            ::close(fd);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void installCrashHandler()
{
    // Its own stack, so that a stack overflow still reaches it.
    static std::vector<char> stack(std::max<size_t>(SIGSTKSZ, 64 * 1024));
    stack_t alternate{};
    alternate.ss_sp = stack.data();
    alternate.ss_size = stack.size();
    ::sigaltstack(&alternate, nullptr);
    struct sigaction action{};
    action.sa_handler = onCrash;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
        ::sigaction(signal, &action, nullptr);
}

void run(const Bytes& input)
{
    currentData = input.data();
    currentSize = input.size();
    LLVMFuzzerTestOneInput(input.data(), input.size());
}

int usage()
{
    std::fprintf(stderr, "usage: fuzz-driver CORPUS-FOLDER [--mutations N] [--seed S] [--crash-file PATH]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::filesystem::path folder = argv[1];
    unsigned long long mutations = 4000;
    unsigned long long seed = 1;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[++i];
        if (option == "--mutations")
            mutations = std::strtoull(value, nullptr, 10);
        else if (option == "--seed")
            seed = std::strtoull(value, nullptr, 10);
        else if (option == "--crash-file")
            crashFile = value;
        else
            return usage();
    }

    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    if (error || files.empty()) {
        std::fprintf(stderr, "fuzz driver: no seed inputs in %s\n", folder.c_str());
        return 1;
    }
    std::sort(files.begin(), files.end());  // the same order everywhere
    std::vector<Bytes> corpus;
    for (const auto& file : files) {
        std::ifstream stream(file, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    installCrashHandler();
    for (const Bytes& input : corpus)
        run(input);
    Random random(seed);
    for (unsigned long long i = 0; i < mutations; ++i) {
        Bytes input = corpus[random.below(corpus.size())];
        const size_t steps = 1 + random.below(4);
        for (size_t step = 0; step < steps; ++step)
            mutate(input, corpus, random);
        run(input);
    }
    std::printf("fuzz driver: ran %zu inputs (%zu seed files, %llu mutations, seed %llu)\n",
                corpus.size() + size_t(mutations), corpus.size(), mutations, seed);
    return 0;
}
