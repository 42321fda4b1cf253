// Converts one data file to another through the engine's C interface, the way the windowed
// program does (batches of 8 records), or runs only the optimiser's pass over the input.
//
// usage: engine_convert IN_CODE IN_PATH OUT_CODE OUT_PATH
//        engine_convert --optimise IN_CODE IN_PATH OUT_CODE
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/qxengn32.h"

// Takes one engine environment from open to close: the input file is opened, its dictionary read
// and its variables selected before either the optimiser pass or the transfer runs over the
// records. Both loops ask for fixed batches until one comes back short. A failed step prints the
// engine's message through fail and ends with 1, a wrong command line ends with 2.
static int fail(int env, const char *what) {
    const char *msg = QX_GetErrorMsg(env);
    std::fprintf(stderr, "%s failed: %s\n", what, msg != nullptr ? msg : "");
    return 1;
}

int main(int argc, char **argv) {
    bool optimise_only = argc == 5 && std::strcmp(argv[1], "--optimise") == 0;
    if (!optimise_only && argc != 5) {
        std::fprintf(stderr, "usage: engine_convert IN_CODE IN_PATH OUT_CODE OUT_PATH\n"
                             "       engine_convert --optimise IN_CODE IN_PATH OUT_CODE\n");
        return 2;
    }
    // The option shifts the arguments by one. With --optimise, argv[a + 3] would be the null that
    // ends argv, so out_path is not taken from it.
    int a = optimise_only ? 2 : 1;
    int in_code = std::atoi(argv[a]);
    const char *in_path = argv[a + 1];
    int out_code = std::atoi(argv[a + 2]);
    const char *out_path = optimise_only ? nullptr : argv[a + 3];

    static transfer_settings ts;
    int env = QX_OpenEnvironment();
    if (env < 1) return fail(env, "open environment");
    QX_SetTransferSettings(env, out_code, &ts, 0);
    QX_SetOption(env, 83, 32767, nullptr);
    QX_SetWksReadMode(env, 2);
    if (QX_OpenInputFile(env, in_code, in_path) != 0) return fail(env, "open input");
    int nvars = QX_ReadDict(env);
    if (nvars < 1) return fail(env, "read dictionary");
    QX_SelectAllVars(env);

    long long n = 0;
    if (optimise_only) {
        if (QX_OptimizeInitEx(env, out_code, 1) != 0) return fail(env, "optimise");
        // A full 32 means more may follow; 70 records come as 32, 32 and 6. The short or negative
        // last result leaves the loop uncounted, so it is tested before being added.
        int r;
        while ((r = QX_OptimizeDo(env, 32)) == 32) n += r;
        if (r < 0) return fail(env, "optimise");
        n += r;
        std::printf("%lld records examined, %d variables\n", n, nvars);
    } else {
        QX_SetTransferSettings(env, out_code, &ts, 1);
        QX_TxtWritePrecision(env, 15);
        if (QX_OpenOutFile(env, out_code, out_path) != 0) return fail(env, "open output");
        // Same rule with batches of 8: 20 records come as 8, 8 and 4.
        int r;
        while ((r = QX_TransferNRecords(env, 8)) == 8) n += r;
        if (r < 0) return fail(env, "transfer");
        n += r;
        std::printf("%lld records and %d variables transferred\n", n, nvars);
    }
    if (QX_CloseFiles(env) != 0) return fail(env, "close");
    QX_CloseEnvironment(env);
    QX_EngineControl(0, 5, 0, 0);
    return 0;
}
