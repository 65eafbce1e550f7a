#include "WFileVersion.h"

// Both services test programs carry the version resource of a release, 6.1.2
// (6.12 as the update lists compare it): the product bounds of the update lists
// are judged against it.
TF_VERSION_RESOURCE("CompanyName=Orvalon\nProductVersion=6.1.2.0\nFileVersion=6.1.2.0\n")
