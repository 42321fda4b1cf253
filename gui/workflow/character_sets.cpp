/* character_sets.cpp - the character sets offered on the Encoding page. Each side lists the sets
 * of the chosen region that the engine can read (input) or write (output); a list position is
 * mapped back to its set through the positions recorded by the last fill of that side. */
#include "gui/workflow/character_sets.h"

#include <cstring>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include "engine/qxcodes.h"
#include "engine/qxengn32.h"
#include "gui/shell/dravonel10.h"
#include "gui/shell/message_helpers.h"
#include "gui/shell/v1app.h"
#include "gui/workflow/option_bindings.h"
#include "gui/workflow/option_tables.h"

// Offers character sets by region and turns a list position back into a set name. Filling a list
// asks the engine about each set of the region, shows the supported ones and records their
// positions in the shared table, separately for input and output. enc_code_by_region reads these
// positions, so the list for that region and side must have been filled before. Refreshing the
// page restores the stored choices through the same fill and then applies the system code page
// boxes, which swap the lists for a label. The macro starts both positions of a row at -1, meaning
// not listed.
#define ROW(region, shown, name) {region, shown, name, {-1, -1}}

/* Regions: 0 West European, 1 East European, 2 East Asian, 3 SE & SW Asian, 4 Middle Eastern,
 * 5 Unicode. The display names are shown letter for letter as they stand. */
gui_encoding_entry gui_encoding_table[GUI_ENCODING_ROWS] = {
    ROW(0, "Western (ISO-8859-1)", "ISO-8859-1"),
    ROW(0, "Western (ISO-8859-15)", "ISO-8859-15"),
    ROW(0, "Western (IBM-850)", "IBM850"),
    ROW(0, "Western (MacRoman)", "MACROMAN"),
    ROW(0, "Western (Windows-1252)", "WINDOWS-1252"),
    ROW(0, "Celtic (ISO-8859-14)", "ISO-8859-14"),
    ROW(0, "Greek (ISO-8859-7)", "ISO-8859-7"),
    ROW(0, "Greek (MacGreek)", "MACGREEK"),
    ROW(0, "Greek Windows-1253)", "WINDOWS-1253"),
    ROW(0, "Icelandic (MacIcelandic)", "MACICELAND"),
    ROW(0, "Nordic (ISO-8859-10)", "ISO-8859-10"),
    ROW(0, "South Europian (ISO-8859-3)", "ISO-8859-3"),
    ROW(5, "Unicode (UTF-8)", "UTF-8"),
    ROW(5, "Unicode (UTF-16 Little Endian)", "UTF-16LE"),
    ROW(5, "Unicode (UTF-16 Big Endian)", "UTF-16BE"),
    ROW(5, "Unicode (UTF-32 Little Endian)", "UTF-32LE"),
    ROW(5, "Unicode (UTF-32 Big Endian)", "UTF-32BE"),
    ROW(4, "Arabic (ISO-8956-6", "ISO-8859-6"),
    ROW(4, "Arabic (Windows-1256)", "WINDOWS-1256"),
    ROW(4, "Arabic (IBM-864)", "IBM864"),
    ROW(4, "Arabic (MacArabic)", "MACARABIC"),
    ROW(4, "Hebrew (ISO-8859-8)", "ISO-8859-8"),
    ROW(4, "Hebrew (Windows-1255)", "WINDOWS-1255"),
    ROW(4, "Hebrew (IBM-862)", "IBM862"),
    ROW(4, "Hebrew (MacHebrew)", "MACHEBREW"),
    ROW(1, "Baltic (ISO-8956-4)", "ISO-8859-4"),
    ROW(1, "Baltic (ISO-8956-13)", "ISO-8859-13"),
    ROW(1, "Baltic (Windows-1257)", "WINDOWS-1257"),
    ROW(1, "Central Europian (IBM-852)", "IBM852"),
    ROW(1, "Central Europian (ISO-8859-2)", "ISO-8859-2"),
    ROW(1, "Central Europian (MacCE)", "MACCENTRALEUROPE"),
    ROW(1, "Central Europian (Windows-1250)", "WINDOWS-1250"),
    ROW(1, "Croatian (MacCroatian)", "MACCROATIAN"),
    ROW(1, "Cyrillic (IBM-855)", "IBM855"),
    ROW(1, "Cyrillic (ISO-8859-5)", "ISO-8859-5"),
    ROW(1, "Cyrillic (KOI8-R)", "KOI8-R"),
    ROW(1, "Cyrillic (MacCyrillic)", "MACCYRILLIC"),
    ROW(1, "Cyrillic (Windows-1251)", "WINDOWS-1251"),
    ROW(1, "Cyrillic/Russian (CP-866)", "CP866"),
    ROW(1, "Cyrillic/Ukranian (KOI8-U)", "KOI8-U"),
    ROW(1, "Cyrillic/Ukranian (MacUkrainian)", "MACUKRAINIAN"),
    ROW(1, "Romanian (ISO-8859-16)", "ISO-8859-16"),
    ROW(1, "Romanian (MacRomanian)", "MACROMANIAN"),
    ROW(2, "Chinese Simplified(GB2312)", "GB2312"),
    ROW(2, "Chinese Simplified(GBK)", "GBK"),
    ROW(2, "Chinese Simplified(GB18030)", "GB18030"),
    ROW(2, "Chinese Simplified(HZ)", "HZ"),
    ROW(2, "Chinese Simplified(ISO-2022-CN)", "ISO-2022-CN"),
    ROW(2, "Chinese Traditional(Big5)", "BIG5"),
    ROW(2, "Chinese Traditional(Big5-HKSCS)", "BIG5-HKSCS"),
    ROW(2, "Chinese Traditional(EUC-TW)", "EUC-TW"),
    ROW(2, "Japanese(EUC-JP)", "EUC-JP"),
    ROW(2, "Japanese(ISO-2022-JP)", "ISO-2022-JP"),
    ROW(2, "Japanese(Shift-JIS)", "SHIFT-JIS"),
    ROW(2, "Korean(EUC-KR)", "EUC-KR"),
    ROW(2, "Korean(UHC)", "UHC"),
    ROW(2, "Korean(JOHAB)", "JOHAB"),
    ROW(2, "Korean(ISO-2022-KR)", "ISO-2022-KR"),
    ROW(3, "Armenian(ARMSCII-8)", "ARMSCII-8"),
    ROW(3, "Georgian(Academy)", "GEORGIAN-ACADEMY"),
    ROW(3, "Thai(TIS-620)", "TIS-620"),
    ROW(3, "Thai(ISO-8859-11)", "ISO-8859-11"),
    ROW(3, "Thai(Windows-874)", "WINDOWS-874"),
    ROW(3, "Turkish(IBM-857)", "IBM857"),
    ROW(3, "Turkish(ISO-8859-9)", "ISO-8859-9"),
    ROW(3, "Turkish(MacTurkish)", "MACTURKISH"),
    ROW(3, "Turkish(Windows-1254)", "WINDOWS-1254"),
    ROW(3, "Vietnamese(TCVN)", "TCVN"),
    ROW(3, "Vietnamese(VISCII)", "VISCII"),
    ROW(3, "Vietnamese(VISCII)", "VPS"),
    ROW(3, "Vietnamese(Windows-1258)", "WINDOWS-1258"),
};

#undef ROW

namespace {
// The side minus one is used as an index into a row's two positions, so other values must be
// turned away first.
bool valid_side(int side)
{
    return side == CHARSET_INPUT || side == CHARSET_OUTPUT;
}

// Here the buffer argument carries the set's name into the call, with its terminating zero counted
// in the length; the side added to the base code selects the input or output query. The answer
// starts at 0, so a call that sets nothing counts as not supported. p_app must not be null, which
// gm_fill_charset_list checks beforehand.
bool engine_supports(const char *name, int side)
{
    int answer = 0;
    QX_GetDatasetInfo(p_app->i_env_handle, QXI_SYSTEM_CODEPAGE + side, &answer,
                      const_cast<char *>(name), std::strlen(name) + 1);
    return answer == 1;
}

} // namespace

// Asks with the base code, without a side added, and here the buffer receives the name. p_app must
// not be null.
wxString gm_system_code_page()
{
    char buffer[128];
    std::memset(buffer, 0, sizeof buffer);
    int unused = 0;
    QX_GetDatasetInfo(p_app->i_env_handle, QXI_SYSTEM_CODEPAGE, &unused, buffer, sizeof buffer);
    // The last byte is set to zero so that the conversion below stops inside the buffer whatever
    // the call wrote.
    buffer[sizeof buffer - 1] = '\0';
    return wxString::FromUTF8(buffer);
}

namespace {
// While the box is checked, the two lists are disabled and the label names the system's set;
// unchecking reverses this. The selections in the lists are kept. Nothing happens unless all three
// controls exist.
void use_system_codepage(int checked, wxChoice *region, wxChoice *charset, wxStaticText *label)
{
    if (region == nullptr || charset == nullptr || label == nullptr)
        return;
    region->Enable(checked == 0);
    charset->Enable(checked == 0);
    if (checked != 0) {
        label->SetLabel(gm_system_code_page());
        label->Show();
    } else {
        label->Hide();
    }
    // Showing or hiding the label changes the space it needs, so the parent arranges its controls
    // anew.
    if (label->GetParent() != nullptr)
        label->GetParent()->Layout();
}
} // namespace

// Rebuilds one list and the positions that belong to it. Rows of other regions keep the positions
// of their own last fill, which is why a lookup has to name the region too.
void gm_fill_charset_list(wxWindow *window, int region, wxChoice *choice, int side)
{
    if (!valid_side(side) || p_app == nullptr)
        return;
    // The cast gives null for a window that is not the main frame. Then the caller must pass the
    // list itself, since there is no frame to take it from.
    Dravonel10 *frame = dynamic_cast<Dravonel10 *>(window);
    if (choice == nullptr && frame != nullptr)
        choice = side == CHARSET_INPUT ? frame->m_p_ch_in_ch_set : frame->m_p_ch_out_ch_set;
    if (choice == nullptr)
        return;
    choice->Clear();
    // Stays raised while the engine is asked about each set and is lowered at the end; a new early
    // return in between would leave it raised.
    p_app->i_suppress_engine_info = 1;
    int next = 0;
    for (gui_encoding_entry &row : gui_encoding_table) {
        if (row.region != region)
            continue;
        if (engine_supports(row.charset_name, side)) {
            choice->Append(wxString::FromUTF8(row.display_name));
            // Only listed rows use up a number, so positions match the list's own indexes. If the
            // second of three rows is not supported, the rows get 0, -1 and 1.
            row.position[side - 1] = next++;
        } else {
            // Overwrites the position of an earlier fill, so that a set no longer listed cannot be
            // found by an old number.
            row.position[side - 1] = -1;
            log_internal(frame, side == CHARSET_INPUT ? L"Input encoding is not supported %s"
                                                      : L"Output encoding is not supported %s",
                         wxString::FromUTF8(row.charset_name).wc_str());
        }
    }
    // Selects the first set by default; gm_refresh_encoding_page replaces this with the stored
    // choice afterwards.
    if (choice->GetCount() > 0)
        choice->SetSelection(0);
    p_app->i_suppress_engine_info = 0;
}

// Gives an empty string for arguments out of range and for a position no row holds.
wxString enc_code_by_region(int region, int position, int side)
{
    // A negative position has to be refused: -1, which a list without a selection returns, would
    // otherwise match the first row marked as not listed.
    if (!valid_side(side) || region < 0 || region >= CHARSET_REGIONS || position < 0)
        return wxString();
    for (const gui_encoding_entry &row : gui_encoding_table)
        if (row.region == region && row.position[side - 1] == position)
            return wxString::FromUTF8(row.charset_name);
    return wxString();
}

void gm_use_system_codepage_in(Dravonel10 *p_mform, int checked)
{
    use_system_codepage(checked, p_mform->m_p_ch_in_reg, p_mform->m_p_ch_in_ch_set, p_mform->m_p_in_charset_label);
}

void gm_use_system_codepage_out(Dravonel10 *p_mform, int checked)
{
    use_system_codepage(checked, p_mform->m_p_ch_out_reg, p_mform->m_p_ch_out_ch_set, p_mform->m_p_out_charset_label);
}

// Brings both sides of the page in line with the stored options. The input region list stands for
// the whole page: if it does not exist, nothing is done, and the other controls are then used
// without a check.
void gm_refresh_encoding_page(Dravonel10 *p_mform)
{
    if (p_mform->m_p_ch_in_reg == nullptr)
        return;
    struct side_controls {
        int side;
        const char *region_row, *set_row;
        wxChoice *region, *set;
        wxCheckBox *use_system;
    } sides[] = {
        {CHARSET_INPUT, "in-enc-gr-name", "in-enc-lang-name", p_mform->m_p_ch_in_reg, p_mform->m_p_ch_in_ch_set,
         p_mform->m_p_ch_def_input_enc},
        {CHARSET_OUTPUT, "out-enc-gr-name", "out-enc-lang-name", p_mform->m_p_ch_out_reg, p_mform->m_p_ch_out_ch_set,
         p_mform->m_p_ch_def_output_enc},
    };
    for (const side_controls &s : sides) {
        option_record *region = gui_option_by_name(s.region_row);
        option_record *set = gui_option_by_name(s.set_row);
        // A missing option or a region outside 0 to CHARSET_REGIONS - 1 falls back to region 0.
        const int chosen = region != nullptr && region->value >= 0 && region->value < CHARSET_REGIONS ? region->value : 0;
        s.region->SetSelection(chosen);
        // Must come before the stored set is selected, because filling clears the list and selects
        // its first entry.
        gm_fill_charset_list(p_mform, chosen, s.set, s.side);
        // The stored value is a position in the filtered list, not a table row. If the list is now
        // too short for it, the first entry stays selected: a value of 5 is not used with 5
        // entries, whose last position is 4.
        if (set != nullptr && set->value >= 0 && set->value < static_cast<int>(s.set->GetCount()))
            s.set->SetSelection(set->value);
        // Comes last so that the enabled state of the lists and the label follow the check box
        // after the refill.
        if (s.side == CHARSET_INPUT)
            gm_use_system_codepage_in(p_mform, s.use_system->GetValue() ? 1 : 0);
        else
            gm_use_system_codepage_out(p_mform, s.use_system->GetValue() ? 1 : 0);
    }
}
