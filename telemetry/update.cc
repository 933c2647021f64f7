/*
 * Splits a gNMI notification into single deletes and updates, each with its full path, and renders
 * paths as text. The paths are pointers into the notification, collected in one vector that is
 * reused from call to call.
 */
#include "telemetry/update.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace telemetry {

namespace {

void appendElems(const gnmi::Path& path, std::vector<const gnmi::PathElem*>& out) {
  for (const gnmi::PathElem& elem : path.elem()) out.push_back(&elem);
}

}  // namespace

void ForEachUpdate(std::string_view target, const gnmi::Notification& notification,
                   const std::function<void(const Update&)>& each) {
  std::vector<const gnmi::PathElem*> elems;
  if (notification.has_prefix()) appendElems(notification.prefix(), elems);
  const size_t prefixLength = elems.size();
  for (const gnmi::Path& deleted : notification.delete_()) {
    // Cuts the vector back to the prefix's elements before the next path is added. The span given
    // to each views this vector, so a callback must not keep it after returning.
    elems.resize(prefixLength);
    appendElems(deleted, elems);
    each(Update{.target = target, .notification = &notification, .path = elems, .deleted = &deleted});
  }
  for (const gnmi::Update& update : notification.update()) {
    elems.resize(prefixLength);
    appendElems(update.path(), elems);
    each(Update{.target = target, .notification = &notification, .path = elems, .update = &update});
  }
}

std::string PathKey(std::span<const gnmi::PathElem* const> path) {
  std::string out;
  std::vector<std::pair<std::string_view, std::string_view>> keys;
  for (const gnmi::PathElem* elem : path) {
    out += '/';
    out += BareName(elem->name());
    keys.clear();
    for (const auto& [name, value] : elem->key()) keys.emplace_back(name, value);
    // Map order is not fixed, so without the sort one data node could get several keys.
    std::sort(keys.begin(), keys.end());
    for (const auto& [name, value] : keys) {
      out += '[';
      out += name;
      out += '=';
      out += value;
      out += ']';
    }
  }
  return out;
}

std::string_view BareName(const std::string& name) {
  // Cuts at the first colon; a name without one is returned whole. The result is a view into name,
  // which must outlive it.
  const size_t colon = name.find(':');
  return colon == std::string::npos ? std::string_view(name) : std::string_view(name).substr(colon + 1);
}

}  // namespace telemetry
