/* window_dump.cpp - window trees as text. */
#include "tests/gui/support/window_dump.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include <wx/filename.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/panel.h>
#include <wx/pickerbase.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/treebook.h>
#include <wx/window.h>

#include "tests/gui/support/gui_test.h"

namespace {

std::string utf8(const wxString &text)
{
    return std::string(text.utf8_str());
}

std::string items_of(wxWindow *window)
{
    wxItemContainer *container = dynamic_cast<wxItemContainer *>(window);
    if (container == nullptr || dynamic_cast<wxTextCtrl *>(window) != nullptr)
        return "";
    std::string items;
    for (unsigned i = 0; i < container->GetCount(); i++)
        items += (i ? "|" : "") + utf8(container->GetString(i));
    return "[" + items + "]";
}

std::string value_of(wxWindow *window)
{
    if (auto *box = dynamic_cast<wxCheckBox *>(window))
        return box->GetValue() ? "on" : "off";
    if (auto *radio = dynamic_cast<wxRadioButton *>(window))
        return radio->GetValue() ? "on" : "off";
    if (auto *combo = dynamic_cast<wxComboBox *>(window))
        return "\"" + utf8(combo->GetValue()) + "\"";
    if (auto *text = dynamic_cast<wxTextCtrl *>(window))
        return "\"" + utf8(text->GetValue()) + "\"";
    if (auto *choice = dynamic_cast<wxChoice *>(window))
        return "#" + std::to_string(choice->GetSelection());
    if (auto *spin = dynamic_cast<wxSpinCtrl *>(window))
        return std::to_string(spin->GetValue());
    return "";
}

/* The toolkit's own children of composite controls (a tree book's tree, a spin control's
 * parts) are not ours to describe. */
bool composite(wxWindow *window)
{
    return dynamic_cast<wxSpinCtrl *>(window) != nullptr ||
           dynamic_cast<wxComboBox *>(window) != nullptr ||
           dynamic_cast<wxPickerBase *>(window) != nullptr ||
           dynamic_cast<wxDatePickerCtrlBase *>(window) != nullptr;
}

void dump(wxWindow *window, int depth, std::ostringstream &out)
{
    const bool labelled = dynamic_cast<wxTextCtrl *>(window) == nullptr &&
                          dynamic_cast<wxChoice *>(window) == nullptr;
    /* Identifiers the toolkit hands out (wxID_ANY at creation) differ from run to run. */
    const std::string id = window->GetId() < 0 ? "auto" : std::to_string(window->GetId());
    out << depth << '\t' << id << '\t' << utf8(window->GetName()) << '\t'
        << utf8(window->GetClassInfo()->GetClassName()) << '\t'
        << (labelled ? "\"" + utf8(window->GetLabel()) + "\"" : "") << '\t' << items_of(window)
        << '\t' << value_of(window) << '\t' << (window->IsThisEnabled() ? "enabled" : "disabled")
        << '\t' << (window->IsShown() ? "shown" : "hidden") << '\n';
    if (composite(window))
        return;
    for (wxWindow *child : window->GetChildren()) {
        if (dynamic_cast<wxTreebook *>(window) != nullptr && dynamic_cast<wxPanel *>(child) == nullptr)
            continue;
        dump(child, depth + 1, out);
    }
}

} // namespace

std::string dump_window_tree(wxWindow *root)
{
    std::ostringstream out;
    if (root != nullptr)
        dump(root, 0, out);
    return out.str();
}

std::string compare_window_tree(wxWindow *root, const std::string &expected_path,
                                const std::string &name)
{
    const std::string actual = dump_window_tree(root);
    const std::string expected = file_exists(expected_path) ? read_text_file(expected_path) : "";
    if (actual == expected)
        return "";
    wxFileName::Mkdir(QX_GUI_TEST_OUTPUT, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    write_text_file(std::string(QX_GUI_TEST_OUTPUT) + "/" + name + ".actual", actual);
    auto lines = [](const std::string &text) {
        std::vector<std::string> all;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            all.push_back(line);
        return all;
    };
    const std::vector<std::string> a = lines(actual), e = lines(expected);
    std::string report;
    int shown = 0;
    for (size_t i = 0; i < std::max(a.size(), e.size()) && shown < 5; i++) {
        const std::string got = i < a.size() ? a[i] : "(none)";
        const std::string want = i < e.size() ? e[i] : "(none)";
        if (got != want) {
            report += "line " + std::to_string(i + 1) + "\n  expected: " + want + "\n  actual:   " + got + "\n";
            shown++;
        }
    }
    return report.empty() ? "the files differ" : report;
}
