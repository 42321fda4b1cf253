/* system_inventory.cpp - machine facts for problem reports, read from /sys, /proc and /etc. */
#include "platform/system_inventory.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/md5.h"

namespace {

std::string root()
{
    const char *value = std::getenv(INVENTORY_ROOT_ENV);
    return value != nullptr ? value : "";
}

/* The first line of a file, without its line end; "" when it cannot be read. */
std::string first_line(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return "";
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

void add(std::vector<inventory_value> &values, const char *property, const std::string &value)
{
    if (!value.empty())
        values.push_back({property, value});
}

/* Display controllers: PCI class 0x03xxxx, named by their vendor and device numbers. */
std::string first_display_controller()
{
    const std::string folder = root() + "/sys/bus/pci/devices";
    DIR *dir = opendir(folder.c_str());
    if (dir == nullptr)
        return "";
    std::vector<std::string> devices;
    while (dirent *entry = readdir(dir))
        if (entry->d_name[0] != '.')
            devices.push_back(entry->d_name);
    closedir(dir);
    std::sort(devices.begin(), devices.end());
    for (const std::string &device : devices) {
        const std::string base = folder + "/" + device + "/";
        if (first_line(base + "class").rfind("0x03", 0) != 0)
            continue;
        return "PCI " + first_line(base + "vendor") + ":" + first_line(base + "device");
    }
    return "";
}
}

int inventory_query_class(const std::string &class_name, std::vector<inventory_value> &values)
{
    values.clear();
    const std::string dmi = root() + "/sys/class/dmi/id/";
    if (class_name == "Win32_ComputerSystemProduct") {
        add(values, "Vendor", first_line(dmi + "sys_vendor"));
        add(values, "Name", first_line(dmi + "product_name"));
    } else if (class_name == "Win32_VideoController") {
        add(values, "Name", first_display_controller());
    } else if (class_name == "Win32_BIOS") {
        add(values, "Name", first_line(dmi + "bios_version"));
    } else {
        return -2152;
    }
    return values.empty() ? -2151 : 0;
}

int inventory_processor_count()
{
    std::ifstream in(root() + "/proc/cpuinfo");
    std::string line;
    int count = 0;
    while (std::getline(in, line))
        if (line.rfind("processor", 0) == 0 && line.find(':') != std::string::npos)
            count++;
    if (count == 0) {
        const long online = sysconf(_SC_NPROCESSORS_ONLN);
        count = online > 0 ? static_cast<int>(online) : 1;
    }
    return count;
}

std::string inventory_domain()
{
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0)
        return "";
    const char *dot = std::strchr(host, '.');
    return dot != nullptr ? std::string(dot + 1) : std::string();
}

bool inventory_machine_guid(unsigned char guid[16])
{
    const std::string id = first_line(root() + "/etc/machine-id");
    if (id.empty())
        return false;
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, id.data(), static_cast<int>(id.size()));
    md5_final(&ctx, guid);
    return true;
}

std::string inventory_mail_address()
{
    const char *value = std::getenv("EMAIL");
    return value != nullptr ? value : "";
}
