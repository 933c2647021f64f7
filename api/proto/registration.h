#pragma once

namespace cliapi {

// RegisterCliApi puts the definition of "quillonCLI.proto" into the protobuf
// runtime's generated pool: the file by its name, the seven messages and the
// GrpcCli service by their full names (proto.HelloRequest, ..., proto.GrpcCli).
// Runs on the start-up thread before anything reads the pool; calling it again
// does nothing. Aborts the process if the definition is missing from the
// pool, which only a broken build can cause.
void RegisterCliApi();

}  // namespace cliapi
