// The media tests' clip writer, compiled into this suite as well until the build links it here
// as a library of its own; remove this file once it does.
#include "engine/media/TestClips.cpp"
