// Delimited text (engine format 18): registration with the driver registry.
#include "engine/formats/text/delimited_driver.h"

namespace qxe::delimited {
namespace {

const DriverRegistration kRegistration(FormatDriver{
    18,
    "Delimited ASCII File",
    [](const std::string &path, DriverContext &ctx, Status &st) { return open_delimited_reader(path, ctx, st); },
    [] { return make_delimited_writer(); },
    {},  // text has no signature to recognise
});

}  // namespace
}  // namespace qxe::delimited
