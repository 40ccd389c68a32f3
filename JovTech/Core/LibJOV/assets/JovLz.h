#pragma once
// The LZ coder of compressed schemas and cache copies, and the block
// Burrows-Wheeler transform that can run before it.
//
// Stream: commands selected by bits taken lowest first from 16-bit
// little-endian flag words; a new flag word is read the moment the sixteenth
// bit of the previous one has been taken.
//   1            literal: one byte follows
//   0 1 lo hi    match of distance 4096 - ((hi >> 4) << 8 | lo), length
//                (hi & 15) + 3; when hi & 15 is 0 one more byte c follows:
//                c = 0 ends the stream, else the length is c + 1
//   0 0 x y d    match of length 2x + y + 3 and distance 256 - d

#include <cstddef>
#include <cstdint>

// Decodes a stream into `out`, never writing more than `outCapacity` bytes
// nor reading past `inLength`. Returns the number of bytes written, or -1
// for a stream that is truncated, reaches before the start of its output or
// would overflow the buffer.
int64_t JovLzDecompress(void* out, size_t outCapacity, const void* in, size_t inLength);

// Encodes `length` bytes into `out`, which holds at least `length` bytes.
// Returns the compressed length, or a value above `length` when the result
// would not be smaller than the input (the caller then keeps the input).
size_t JovLzCompress(void* out, const void* in, size_t length);

// How far decoding in place runs ahead of its input, for a buffer that holds
// the compressed bytes at its end; 0 for a stream that cannot be decoded.
size_t JovLzInPlaceMargin(const void* compressed, size_t compressedLength);

// Block transform: u32 length, u32 block size, a u16 primary index per
// block, then the transformed blocks. Returns the bytes written; `out` holds
// JovBwtEncodeBound(length, blockSize) bytes.
size_t JovBwtEncodeBlocks(void* out, const void* in, size_t length, size_t blockSize);
size_t JovBwtEncodeBound(size_t length, size_t blockSize);
