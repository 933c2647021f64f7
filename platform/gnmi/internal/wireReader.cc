/*
 * Carries skips and reads across slice borders, keeping offset_ and end_ relative to the current
 * slice. clampEnd must follow a change of slice or limit.
 */
#include "platform/gnmi/internal/wireReader.h"

#include <algorithm>

namespace gnmi {

SlicedBytes::SlicedBytes(const std::vector<grpc::Slice>& slices) : slices_(&slices) {
  for (const grpc::Slice& slice : slices) limit_ += slice.size();
  if (!slices.empty()) data_ = slices[0].begin();
  clampEnd();
}

void SlicedBytes::clampEnd() {
  const size_t size = index_ < slices_->size() ? (*slices_)[index_].size() : 0;
  // With a slice of 50 bytes starting at 100 and a limit of 120, reading stops at offset 20.
  end_ = std::min(size, limit_ - sliceStart_);
}

bool SlicedBytes::nextSlice() {
  // A loop, so that empty slices are passed over.
  while (offset_ == end_) {
    if (Position() >= limit_ || index_ + 1 >= slices_->size()) return false;
    sliceStart_ += (*slices_)[index_].size();
    ++index_;
    data_ = (*slices_)[index_].begin();
    offset_ = 0;
    clampEnd();
  }
  return true;
}

bool SlicedBytes::advanceAcross(size_t count) {
  // Checked first, so a refused skip moves nothing and the loop cannot run out of bytes.
  if (count > left()) return false;
  while (count > 0) {
    if (offset_ == end_) nextSlice();
    const size_t here = std::min(count, end_ - offset_);
    offset_ += here;
    count -= here;
  }
  return true;
}

bool SlicedBytes::gather(size_t length, std::string_view* bytes, std::string& scratch) {
  if (length > left()) return false;
  scratch.clear();
  while (scratch.size() < length) {
    if (offset_ == end_) nextSlice();
    const size_t here = std::min(length - scratch.size(), end_ - offset_);
    scratch.append(reinterpret_cast<const char*>(data_) + offset_, here);
    offset_ += here;
  }
  *bytes = scratch;
  return true;
}

}  // namespace gnmi
