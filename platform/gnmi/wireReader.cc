/*
 * Reads bytes spread over several gRPC slices as one sequence. index_ and offset_ mark the place
 * within the slices, position_ counts the bytes passed, and the three must move together. The
 * slices are held by pointer, so they must outlive the reader.
 */
#include "platform/gnmi/wireReader.h"

#include <algorithm>

namespace gnmi {

SlicedBytes::SlicedBytes(const std::vector<grpc::Slice>& slices) : slices_(&slices) {
  for (const grpc::Slice& slice : slices) limit_ += slice.size();
}

bool SlicedBytes::advance(size_t count) {
  // Refuses before moving, so a failed call leaves the position unchanged.
  if (count > left()) return false;
  position_ += count;
  while (count > 0) {
    const size_t here = std::min(count, (*slices_)[index_].size() - offset_);
    offset_ += here;
    count -= here;
    // Steps on only while bytes remain to pass, so the place may rest at a slice's end but not
    // beyond the last slice. With slices of 3 and 4 bytes, advance(5) from the start ends in the
    // second at offset 2.
    if (count > 0) ++index_, offset_ = 0;
  }
  return true;
}

// Gives a view into the slice when the range fits in one, and otherwise joins the pieces in
// scratch; that view holds only until scratch changes.
bool SlicedBytes::take(size_t length, std::string_view* bytes, std::string& scratch) {
  if (length == 0) {
    *bytes = {};
    // Returns before any slice is touched, as there may be none.
    return true;
  }
  // length is within the limit, so a slice with bytes left lies ahead.
  while (offset_ == (*slices_)[index_].size()) ++index_, offset_ = 0;
  const grpc::Slice& slice = (*slices_)[index_];
  if (offset_ + length <= slice.size()) {
    *bytes = std::string_view(reinterpret_cast<const char*>(slice.begin()) + offset_, length);
    offset_ += length;
    position_ += length;
    return true;
  }
  scratch.clear();
  for (size_t count = length; count > 0;) {
    if (offset_ == (*slices_)[index_].size()) ++index_, offset_ = 0;
    const grpc::Slice& piece = (*slices_)[index_];
    const size_t here = std::min(count, piece.size() - offset_);
    scratch.append(reinterpret_cast<const char*>(piece.begin()) + offset_, here);
    offset_ += here;
    count -= here;
  }
  position_ += length;
  *bytes = scratch;
  return true;
}

}  // namespace gnmi
