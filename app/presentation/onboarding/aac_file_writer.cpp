/*
 * Resolves the encoder library's factory symbol, calls it, and gives the caller sole ownership of
 * the writer it returns.
 */
#include "presentation/onboarding/aac_file_writer.h"

#include "ground/files/own_library.h"

namespace mirel {

std::unique_ptr<AacFileWriter> AacFileWriter::make()
{
    const auto make = reinterpret_cast<aac::MakeWriterFunction>(
        resolveOwnLibrary(aac::kLibraryFileName, aac::kMakeWriterSymbol, "the AAC writer"));
    return std::unique_ptr<AacFileWriter>(make());
}

} // namespace mirel
