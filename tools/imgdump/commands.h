// The subcommands of imgdump.  Each takes the arguments after its name and
// returns the exit status: 0 success, 1 failure, 2 wrong arguments.
#pragma once

constexpr int kExitSuccess = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct ImgdumpCommand {
  const char* name;
  const char* arguments;  // shown in the usage text
  int (*run)(int argumentCount, char** arguments);
};

// imgdump decode IN OUT.bmp: loads IN as stored, writes it as a BMP.
int runDecodeCommand(int argumentCount, char** arguments);

// imgdump view IN OUT.bmp [--display PROFILE.icc]: loads IN as the image window
// shows it at full size (upright, in the colours of an sRGB display or of the
// one the profile describes), writes it as a BMP.
int runViewCommand(int argumentCount, char** arguments);

// imgdump reduce IN N OUT.bmp: loads IN as view does, reduces it by N as a reduced
// window shows it, writes it as a BMP.
int runReduceCommand(int argumentCount, char** arguments);

// imgdump mask IN OUT.bmp [--reduce N]: the transparency mask of what view shows
// as an 8-bit BMP.
int runMaskCommand(int argumentCount, char** arguments);

// imgdump region IN OUT.txt [--reduce N] [--outline]: the window region as text.
int runRegionCommand(int argumentCount, char** arguments);

// imgdump contours IN OUT.bmp [--reduce N]: the diagnostic outline picture.
int runContoursCommand(int argumentCount, char** arguments);

// imgdump frames FILE OUTDIR [COUNT]: the first COUNT frames (all by default)
// of an animation composed on its canvas as stored, as OUTDIR/frame-0000.bmp
// and on (32 bits, straight alpha), with a line "INDEX MILLISECONDS" on
// standard output for each: how long it is shown as played.  A still picture
// is its one frame, shown for 0.
int runFramesCommand(int argumentCount, char** arguments);
