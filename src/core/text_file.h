#pragma once

// Reading and writing text files: a file read whole at one moment, its lines, and a safe
// replacement of its bytes.
#include "file_replace.h"
#include "file_snapshot.h"
#include "line_reader.h"
