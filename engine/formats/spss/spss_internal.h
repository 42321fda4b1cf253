// The SPSS family's private declarations: the readers and writers of system files (.sav, and
// .zsav with its data compressed by zlib; read and written through the readstat library) and of
// portable files (.por; read and written by the engine itself, por_codec.h). spss_driver.cpp
// hands them to the table of formats; the print formats, names and code pages both kinds share
// are in spss_formats.h, the user-missing rules in spss_missing.h.
#pragma once

#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe::spss {

std::unique_ptr<Reader> open_spss_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_spss_writer();

}  // namespace qxe::spss

namespace qxe::por {

std::unique_ptr<Reader> open_por_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_por_writer();

}  // namespace qxe::por
