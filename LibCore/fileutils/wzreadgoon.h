#pragma once

#include <cstddef>
#include <functional>

// A long read of a file asks, before each piece of at most C_ReadPieceBytes,
// whether to go on: the one who reads a document's files lets a window's
// events through there (an end of the program is heard at the next piece).
// A no stops the read for good, as a read that fails with ECANCELED: the
// reader raises "<path> could not be read: the read was stopped." and acts
// on nothing it read. An empty question asks nothing. A long write asks the
// same question before each piece it writes (WZWriteOptions::goOn): a no
// stops it with the target untouched and no part of it left anywhere.
using WZReadGoOn = std::function<bool()>;
constexpr std::size_t C_ReadPieceBytes = 64 * 1024;
