/* settings_store.h - start-up of logs and settings, the per-user settings folder, the locale,
 * the machine settings (in place of the registry) and the clean-up when the main window is
 * destroyed.
 *
 * Per-user settings: the file "dravonel12" in a folder "dravonel12" (mode 0700) inside the first
 * usable of ~/.config (made when missing), $XDG_CONFIG_HOME and $APPDATA. */
#ifndef QX_GUI_SETTINGS_STORE_H
#define QX_GUI_SETTINGS_STORE_H

class Dravonel10;
class wxString;

/* The key of the product in the machine settings. */
#define QX_PRODUCT_KEY "HKEY_LOCAL_MACHINE\\SOFTWARE\\Orlenby\\Dravonel12\\"

/* Names the application, installs the message-box and internal-log targets, finds the folders,
 * opens the per-user settings file as the toolkit's default configuration and reads the option
 * tables. Always 0. */
int gm_init_logs_and_config();
/* Finds or makes the per-user settings folder (wxPathForSettings, wxs_config_file). 0, or the
 * negative code of the last candidate that failed (-5 .. -10). */
int find_settings_directory();
/* Makes the application's locale object (the process keeps the locale it was started with). */
void gm_create_locale(int unused);
/* Reads value_name of key_path (hive included) from the machine settings into *value (emptied
 * first): 0 read, 5 missing (the machine settings do not tell a missing key from a missing
 * value). */
int gm_read_registry_data(const wxString &key_path, const wxString &value_name, wxString *value);
/* Stops a running qx, writes the option controls and tables back, frees the option texts and
 * deletes the settings object, the locale and the converter. */
void gm_on_exit_cleanup(Dravonel10 *p_mform);

#endif
