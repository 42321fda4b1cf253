// The data viewer on a delimited file: time to its first screen (the dialog made with its first
// records), time until every record was counted by its timer, time to show the last record,
// and the peak memory of the process. One line: first_ms all_s end_ms peak_MB.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include <wx/app.h>
#include <wx/spinctrl.h>
#include <wx/utils.h>

#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "gui/tools/data_viewer.h"

namespace {

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: viewer_first_screen FILE.csv\n");
        return 2;
    }
    wxApp::SetInstance(new BenchApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 3;
    static transfer_settings settings;
    const int env = QX_OpenEnvironment();
    QX_SetTransferSettings(env, QXF_DELIMITED, &settings, QXPH_INPUT);
    if (QX_OpenInputFile(env, QXF_DELIMITED, argv[1]) != 0 || QX_ReadDict(env) <= 0)
        return 4;

    const auto start = std::chrono::steady_clock::now();
    auto *viewer = new QX_Data_Viewer(nullptr, env, wxEmptyString);
    viewer->Show();
    viewer->Update();
    const double first_ms = ms_since(start);
    while (viewer->reading_over != 1) {
        wxYield();
    }
    const double all_s = ms_since(start) / 1000.0;
    const auto end_start = std::chrono::steady_clock::now();
    viewer->m_p_spinctrl2->SetValue(static_cast<int>(viewer->rows()));
    viewer->go_to_row();
    viewer->Update();
    wxYield();
    const double end_ms = ms_since(end_start);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.0f %.2f %.0f %.1f\n", first_ms, all_s, end_ms, usage.ru_maxrss / 1024.0);
    viewer->Destroy();
    QX_CloseFiles(env);
    QX_CloseEnvironment(env);
    wxEntryCleanup();
    return 0;
}
