/* system_inventory.h - what a problem report tells about the machine, read from the files the
 * system keeps: hardware names from /sys/class/dmi/id, display controllers from
 * /sys/bus/pci/devices, processors from /proc/cpuinfo, a stable machine identifier from
 * /etc/machine-id, the domain from the host name. The environment variable QX_INVENTORY_ROOT,
 * when set and not empty, is put in front of every one of these paths (tests use it). */
#ifndef QX_PLATFORM_SYSTEM_INVENTORY_H
#define QX_PLATFORM_SYSTEM_INVENTORY_H

#include <string>
#include <vector>

#define INVENTORY_ROOT_ENV "QX_INVENTORY_ROOT"

/* One named value of a hardware class. */
struct inventory_value {
    std::string property; /* "Vendor" or "Name" */
    std::string value;
};

/* The values of the first instance of a class, in place of the management service's classes
 * "Win32_ComputerSystemProduct" (Vendor, Name), "Win32_VideoController" (Name) and "Win32_BIOS"
 * (Name). Result 0; -2151 when the class has no instance here; -2152 for a class not known. */
int inventory_query_class(const std::string &class_name, std::vector<inventory_value> &values);

/* The number of processors /proc/cpuinfo lists (at least 1). */
int inventory_processor_count();

/* The machine's domain: the host name's part after its first '.', else "" (no domain). */
std::string inventory_domain();

/* The 16 bytes that identify the machine (MD5 of /etc/machine-id); false when it cannot be read. */
bool inventory_machine_guid(unsigned char guid[16]);

/* The user's e-mail address as the desktop's mail tools know it: the variable EMAIL, else "". */
std::string inventory_mail_address();

#endif
