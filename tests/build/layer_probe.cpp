// Compiled as a file of the core layer by the build tests: with
// VEMTRIX_INCLUDE_UPWARDS it includes a header of a layer above (harvest),
// which must not be found; without it, one of its own layer, which must.
#ifdef VEMTRIX_INCLUDE_UPWARDS
#include "harvest/http_get.h"
#else
#include "core/text.h"
#endif

int VemtrixLayerProbe() { return 0; }
