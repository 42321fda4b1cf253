/* show_file_dialog.h - a modal, read-only viewer for one text file with a font picker that
 * changes the font of the shown text. Its creator fills the text and shows it. */
#ifndef QX_GUI_SHOW_FILE_DIALOG_H
#define QX_GUI_SHOW_FILE_DIALOG_H

#include <wx/dialog.h>

class wxFontPickerCtrl;
class wxFontPickerEvent;
class wxGridBagSizer;
class wxStaticText;
class wxTextCtrl;
class wxBoxSizer;

class Qx_ShowFile : public wxDialog {
public:
    Qx_ShowFile();
    Qx_ShowFile(wxWindow *parent, wxWindowID id, const wxString &caption, const wxPoint &pos,
                const wxSize &size, long style);
    ~Qx_ShowFile() override;

    bool Create(wxWindow *parent, wxWindowID id, const wxString &caption, const wxPoint &pos,
                const wxSize &size, long style);
    void Init();
    void CreateControls();
    void OnFontChanged(wxFontPickerEvent &event);
    wxBitmap GetBitmapResource(const wxString &name);
    wxIcon GetIconResource(const wxString &name);

    wxBoxSizer *m_p_main_sizer;
    wxGridBagSizer *m_p_grid_sizer;
    wxStaticText *m_p_font_label;
    wxFontPickerCtrl *m_p_font_ctrl;
    wxTextCtrl *m_p_text_ctrl;

private:
    wxDECLARE_DYNAMIC_CLASS(Qx_ShowFile);
    wxDECLARE_EVENT_TABLE();
};

#endif
