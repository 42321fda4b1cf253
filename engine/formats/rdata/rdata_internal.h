// The R family's private declarations: the reader of R workspaces (.RData, several objects) and
// serialized single objects (.rds), our own (rdata_stream.h), and the writer of workspaces,
// through the librdata library. rdata_driver.cpp hands them to the table of formats.
#pragma once

#include <rdata/rdata.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/driver.h"

namespace qxe::rdata {

std::unique_ptr<Reader> open_rdata_reader(const std::string &path, DriverContext &ctx, Status &st);
std::unique_ptr<Writer> make_rdata_writer();

// Day values: R counts dates in days and date-times in seconds from 1 January 1970, which is
// day 25569 of the engine.
inline constexpr double kEpochDay = 25569.0;

// ---- rdata_input.cpp ----

// True for the first bytes of a workspace or a serialized object: "RDX2"/"RDX3" (a workspace),
// "X\n"/"A\n"/"B\n" (an object), or gzip's signature (R compresses both by default).
bool looks_like_rdata(const unsigned char *head, size_t n);

}  // namespace qxe::rdata
