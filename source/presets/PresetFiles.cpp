#include "presets/PresetFiles.h"

#include "state/StateDocument.h"

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #include <cerrno>
#endif

namespace tessaline
{
#if ! JUCE_WINDOWS
namespace
{
bool isCandidate (const struct stat& info)
{
    return S_ISREG (info.st_mode) && info.st_size >= 0 && (std::size_t) info.st_size <= maxDocumentBytes;
}
} // namespace
#endif

bool isPresetFileCandidate (const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;

   #if JUCE_WINDOWS
    // No pipes or devices live among ordinary files here.
    return file.existsAsFile() && file.getSize() <= (juce::int64) maxDocumentBytes;
   #else
    // stat follows links: a link counts as what it leads to.
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && isCandidate (info);
   #endif
}

bool readPresetFileBytes (const juce::File& file, juce::MemoryBlock& bytes)
{
    bytes.reset();

    if (! isPresetFileCandidate (file))
        return false;

   #if JUCE_WINDOWS
    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return false;

    stream.readIntoMemoryBlock (bytes, (juce::pointer_sized_int) maxDocumentBytes + 1);

    if (bytes.getSize() > maxDocumentBytes)
    {
        bytes.reset();
        return false;
    }

    return true;
   #else
    // The file may have been replaced since the check: open without waiting for a writer, then
    // look again at what was really opened.
    const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct stat info {};
    bool ok = ::fstat (fd, &info) == 0 && isCandidate (info);

    if (ok)
    {
        // One byte more than allowed, to notice a file that grew since fstat.
        bytes.setSize (maxDocumentBytes + 1);
        std::size_t total = 0;

        while (total < bytes.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);

            if (got < 0 && errno == EINTR)
                continue;

            if (got <= 0)
            {
                ok = got == 0;
                break;
            }

            total += (std::size_t) got;
        }

        ok = ok && total <= maxDocumentBytes;
        bytes.setSize (ok ? total : 0);
    }

    ::close (fd);
    return ok;
   #endif
}
} // namespace tessaline
