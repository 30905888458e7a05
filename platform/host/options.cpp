/*
 * Holds the one Options object, created on first use, that GetOptions also reads.
 */
#include "host/options.h"

namespace platform {

Options& MutableOptions()
{
    static Options options;
    return options;
}

}  // namespace platform
