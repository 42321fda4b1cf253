// Shared declarations of the schema text drivers: fixed-format text (codes 19, 46, 53) and
// delimited text with a QX schema (55). The reader serves every one of these codes; the writer's
// code decides which file is the main one and which layout is written.
#pragma once

#include <memory>
#include <string>

#include "engine/core/driver.h"

namespace qxe {

enum : int {
    kCodeFixedText = 19,
    kCodeSchemaFixed = 46,
    kCodeSchemaData = 53,
    kCodeSchemaDelimited = 55,
};

// Opens `path`: a schema file (recognised by its content) and the data file it names, or a data
// file with its schema beside it (the same name with .qxs, or .qxsd).
std::unique_ptr<Reader> open_schema_text_reader(const std::string &path, DriverContext &ctx, Status &st);

std::unique_ptr<Writer> make_schema_text_writer(int code);

// Where the schema of the data file `data_path` lies: the first of the candidates that exists,
// or "" (then `looked` lists the candidates).
std::string find_schema_beside(const std::string &data_path, std::string &looked);

}  // namespace qxe
