// MP3 encoding side by side with the `lame` command-line encoder: a 60-second
// stereo 44.1 kHz WAV at 128 kbit/s joint stereo, the same settings on both
// sides, timed in real time. The encoder library is loaded by name as the
// encoding dialog loads it.
#include "../tests/shims/gogo/WavFixture.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string& Dir()
{
    static const std::string dir = [] {
        char tmpl[] = "/tmp/vesk2-bench-gogo-XXXXXX";
        std::string d = mkdtemp(tmpl) ? tmpl : "/tmp";
        WriteSineWav(d + "/in.wav", 2, 44100, 16, 60.0);
        std::atexit([] { std::filesystem::remove_all(Dir()); });
        return d;
    }();
    return dir;
}

void BM_Encode60s_Gogo(benchmark::State& state)
{
    void* lib = dlopen(GOGO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        state.SkipWithError(dlerror());
        return;
    }
    auto init = reinterpret_cast<int (*)()>(dlsym(lib, "MPGE_initializeWork"));
    auto set = reinterpret_cast<int (*)(std::uint32_t, std::uint32_t, std::uintptr_t)>(dlsym(lib, "MPGE_setConfigure"));
    auto detect = reinterpret_cast<int (*)()>(dlsym(lib, "MPGE_detectConfigure"));
    auto frame = reinterpret_cast<int (*)()>(dlsym(lib, "MPGE_processFrame"));
    auto close = reinterpret_cast<int (*)()>(dlsym(lib, "MPGE_closeCoder"));
    auto end = reinterpret_cast<int (*)()>(dlsym(lib, "MPGE_endCoder"));
    const std::string in = Dir() + "/in.wav", out = Dir() + "/gogo.mp3";
    for (auto _ : state) {
        init();
        set(1, 0, reinterpret_cast<std::uintptr_t>(in.c_str()));
        set(2, 0, reinterpret_cast<std::uintptr_t>(out.c_str()));
        set(3, 2, 0);   // joint stereo
        set(4, 128, 0); // kbit/s
        if (detect() != 0) {
            state.SkipWithError("detect failed");
            break;
        }
        while (frame() == 0) {
        }
        close();
        end();
    }
    dlclose(lib);
}

void BM_Encode60s_LameCommand(benchmark::State& state)
{
    const std::string in = Dir() + "/in.wav", out = Dir() + "/lame.mp3";
    for (auto _ : state) {
        const pid_t pid = fork();
        if (pid == 0) {
            execlp("lame", "lame", "--quiet", "-b", "128", "-m", "j", in.c_str(), out.c_str(), (char*)nullptr);
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("lame failed (is it installed?)");
            break;
        }
    }
}

} // namespace

BENCHMARK(BM_Encode60s_Gogo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Encode60s_LameCommand)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_MAIN();
