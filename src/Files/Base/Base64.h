// Base64 text of byte blocks (RFC 4648 alphabet, '=' padding).
#pragma once

#include <cstdint>

// Writes the text of n bytes. A final group of one or two bytes is padded with '=' and followed
// by a NUL; after a last full group nothing follows, so callers hand a zero-filled block of at
// least 4 * n / 3 + 4 bytes.
void Base64_Encode(const uint8_t *data, int n, char *out);

// Decodes from the start of the text up to the first '=', the first byte outside the alphabet
// or the end. At most size - 1 bytes are written; with terminate set a NUL follows them when
// there is room below size - 1. The byte count is not returned: callers zero-fill the block.
void Base64_Decode(const char *text, int size, uint8_t *out, bool terminate);
