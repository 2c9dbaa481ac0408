// imgdump SUBCOMMAND ARGUMENTS...: dispatches to one of the subcommands.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

// This table drives both dispatch and the usage text, so each subcommand is listed once.
const ImgdumpCommand kCommands[] = {
    {"decode", "IN OUT.bmp", runDecodeCommand},
    {"view", "IN OUT.bmp [--display PROFILE.icc]", runViewCommand},
    {"reduce", "IN N OUT.bmp", runReduceCommand},
    {"mask", "IN OUT.bmp [--reduce N]", runMaskCommand},
    {"region", "IN OUT.txt [--reduce N] [--outline]", runRegionCommand},
    {"contours", "IN OUT.bmp [--reduce N]", runContoursCommand},
    {"frames", "FILE OUTDIR [COUNT]", runFramesCommand},
};

int usage() {
  std::fputs("usage:\n", stderr);
  for (const ImgdumpCommand& command : kCommands)
    std::fprintf(stderr, "  imgdump %s %s\n", command.name, command.arguments);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  for (const ImgdumpCommand& command : kCommands) {
    if (std::strcmp(argv[1], command.name) == 0) {
      // Only the arguments after the subcommand's name are passed on; a kExitUsage from the
      // subcommand prints the full usage, which returns kExitUsage again.
      const int status = command.run(argc - 2, argv + 2);
      return status == kExitUsage ? usage() : status;
    }
  }
  // A name that matches no entry gets the same usage text.
  return usage();
}
