#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/gnmi/gnmi.pb.h"

namespace telemetry {

// One update of a subscription as the outputs receive it: a view into the
// response it came in, valid during the call that hands it over.
struct Update {
  std::string_view target;                      // the device it came from
  const gnmi::Notification* notification;       // its timestamp and prefix
  std::span<const gnmi::PathElem* const> path;  // the prefix's elements, then the update's
  const gnmi::Update* update = nullptr;         // the value; nullptr when the path was deleted
  const gnmi::Path* deleted = nullptr;          // the deleted path (without the prefix)

  int64_t timestamp() const { return notification->timestamp(); }
  bool isDelete() const { return update == nullptr; }
};

// Calls each with every delete of notification, then every update (the order
// in which gNMI applies them). Elements of the prefix's and the update's
// `elem` form only: the older `element` form carries no keys.
void ForEachUpdate(std::string_view target, const gnmi::Notification& notification,
                   const std::function<void(const Update&)>& each);

// The path as text with its keys in name order, "/a/b[k=v][l=w]/c": the same
// text for the same data node whichever order a device sent the keys in.
std::string PathKey(std::span<const gnmi::PathElem* const> path);

// An element's name without its module ("openconfig-interfaces:interfaces").
std::string_view BareName(const std::string& name);

}  // namespace telemetry
