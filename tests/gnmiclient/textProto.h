#pragma once

#include <google/protobuf/io/tokenizer.h>
#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include <string>

namespace gnmi {

// Parses a message from protobuf text format for a test's table; a syntax
// error fails the test. Warnings about deprecated fields are expected here:
// the older path and value forms are part of what is tested.
template <typename Message>
Message parseText(const std::string& text) {
  struct FailOnErrors final : google::protobuf::io::ErrorCollector {
    void AddError(int line, int column, const std::string& message) override {
      ADD_FAILURE() << line << ":" << column << ": " << message;
    }
    void AddWarning(int, int, const std::string&) override {}
  } errors;
  google::protobuf::TextFormat::Parser parser;
  parser.RecordErrorsTo(&errors);
  Message message;
  EXPECT_TRUE(parser.ParseFromString(text, &message)) << text;
  return message;
}

}  // namespace gnmi
