// What the standalone program's live test needs besides the audio server's own tools:
//
//   live-tool programme <file.wav> <seconds>
//       Writes the test programme: the synthetic music mix of the engine tests (about -20 LUFS),
//       stereo, 48 kHz, 32-bit float.
//
//   live-tool measure <file.wav> <seconds to skip>
//       Reads a 32-bit float WAV file as the recorder writes it and prints, on one line,
//           sounding 61.2 s dropouts 2 lasting 0.04 s integrated -16.1 LUFS true-peak -1.6 dBTP peak -2.0 dBFS
//       "sounding" is the time from the first to the last sample above -60 dBFS; a dropout is a
//       stretch of at least 10 ms within it with no sample above -60 dBFS. The integrated
//       loudness leaves out the first <seconds to skip> of it (the program's start-up fade-in); the
//       true peak (BS.1770, read 4 times oversampled) and the sample peak cover all of it.
//
//   live-tool differ <a.png> <b.png> <x> <y> <width> <height>
//       Prints the number of pixels that differ between two pictures of the same size within the
//       given part of them.

#include "engine/SyntheticMusic.h"

#include <ebur128.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;
constexpr int numChannels = 2;

void putLittleEndian (std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put ((char) ((value >> (8 * i)) & 0xffu));
}

int writeProgramme (const char* path, double seconds)
{
    const auto frames = (std::uint32_t) std::lround (seconds * sampleRate);
    const std::uint32_t dataBytes = frames * numChannels * 4;

    std::ofstream out (path, std::ios::binary);
    out.write ("RIFF", 4);
    putLittleEndian (out, 36 + dataBytes, 4);
    out.write ("WAVEfmt ", 8);
    putLittleEndian (out, 16, 4);
    putLittleEndian (out, 3, 2); // IEEE float
    putLittleEndian (out, numChannels, 2);
    putLittleEndian (out, sampleRate, 4);
    putLittleEndian (out, sampleRate * numChannels * 4, 4);
    putLittleEndian (out, numChannels * 4, 2);
    putLittleEndian (out, 32, 2);
    out.write ("data", 4);
    putLittleEndian (out, dataBytes, 4);

    tessaline::test::SyntheticMusic music;

    for (std::uint32_t i = 0; i < frames; ++i)
    {
        double left = 0.0, right = 0.0;
        music.next (left, right);

        for (const auto value : { (float) left, (float) right })
        {
            std::uint32_t bits;
            std::memcpy (&bits, &value, 4);
            putLittleEndian (out, bits, 4);
        }
    }

    out.close();

    if (! out)
    {
        std::fprintf (stderr, "cannot write %s\n", path);
        return 1;
    }

    return 0;
}

std::uint32_t readLittleEndian (const unsigned char* bytes, int count)
{
    std::uint32_t value = 0;

    for (int i = count; --i >= 0;)
        value = (value << 8) | bytes[i];

    return value;
}

// The float samples of a stereo 48 kHz WAV file, interleaved; empty (with a message) when it is not one.
std::vector<float> readFloatWav (const char* path)
{
    std::ifstream in (path, std::ios::binary);
    const std::vector<unsigned char> file ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());

    if (file.size() < 12 || std::memcmp (file.data(), "RIFF", 4) != 0 || std::memcmp (file.data() + 8, "WAVE", 4) != 0)
    {
        std::fprintf (stderr, "%s is not a WAV file\n", path);
        return {};
    }

    bool formatOk = false;

    for (std::size_t at = 12; at + 8 <= file.size();)
    {
        const auto* chunk = file.data() + at;
        const auto size = (std::size_t) readLittleEndian (chunk + 4, 4);
        const auto* body = chunk + 8;

        if (std::memcmp (chunk, "fmt ", 4) == 0 && size >= 16)
        {
            auto format = readLittleEndian (body, 2);

            if (format == 0xfffe && size >= 40) // extensible: the sub-format's first two bytes
                format = readLittleEndian (body + 24, 2);

            formatOk = format == 3 && readLittleEndian (body + 2, 2) == numChannels
                       && readLittleEndian (body + 4, 4) == sampleRate && readLittleEndian (body + 14, 2) == 32;
        }
        else if (std::memcmp (chunk, "data", 4) == 0)
        {
            if (! formatOk)
                break;

            // A recorder that did not close its file normally leaves the data size 0 (or too large):
            // the data then goes to the end of the file.
            const auto remaining = file.size() - (at + 8);
            const auto available = size == 0 || size > remaining ? remaining : size;
            std::vector<float> samples (available / 4);
            std::memcpy (samples.data(), body, samples.size() * 4);
            return samples;
        }

        at += 8 + size + (size & 1);
    }

    std::fprintf (stderr, "%s holds no stereo 48 kHz 32-bit float audio\n", path);
    return {};
}

int measure (const char* path, double secondsToSkip)
{
    const auto samples = readFloatWav (path);

    if (samples.size() < numChannels)
    {
        std::fprintf (stderr, "%s holds no audio\n", path);
        return 1;
    }

    const auto frames = samples.size() / numChannels;
    const float threshold = 0.001f; // -60 dBFS
    std::size_t first = frames, last = 0;

    for (std::size_t i = 0; i < frames; ++i)
    {
        if (std::abs (samples[2 * i]) > threshold || std::abs (samples[2 * i + 1]) > threshold)
        {
            first = std::min (first, i);
            last = i;
        }
    }

    if (first >= frames)
    {
        std::printf ("sounding 0.0 s\n");
        return 0;
    }

    // A dropout: at least 10 ms (about one period of the audio server) with no sample above the threshold.
    const std::size_t dropoutFrames = sampleRate / 100;
    int dropouts = 0;
    std::size_t silentFrames = 0, run = 0;

    for (auto i = first; i <= last; ++i)
    {
        if (std::abs (samples[2 * i]) <= threshold && std::abs (samples[2 * i + 1]) <= threshold)
        {
            ++run;
            continue;
        }

        if (run >= dropoutFrames)
        {
            ++dropouts;
            silentFrames += run;
        }

        run = 0;
    }

    const auto skip = (std::size_t) std::lround (secondsToSkip * sampleRate);
    auto* all = ebur128_init (numChannels, sampleRate, EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK);
    auto* later = ebur128_init (numChannels, sampleRate, EBUR128_MODE_I);

    ebur128_add_frames_float (all, samples.data() + 2 * first, last + 1 - first);

    if (first + skip <= last)
        ebur128_add_frames_float (later, samples.data() + 2 * (first + skip), last + 1 - (first + skip));

    double loudness = -HUGE_VAL, truePeak = 0.0, samplePeak = 0.0;
    ebur128_loudness_global (later, &loudness);

    for (unsigned channel = 0; channel < numChannels; ++channel)
    {
        double value = 0.0;
        ebur128_true_peak (all, channel, &value);
        truePeak = std::max (truePeak, value);
        ebur128_sample_peak (all, channel, &value);
        samplePeak = std::max (samplePeak, value);
    }

    ebur128_destroy (&all);
    ebur128_destroy (&later);

    std::printf ("sounding %.1f s dropouts %d lasting %.2f s integrated %.2f LUFS true-peak %.2f dBTP peak %.2f dBFS\n",
                 (double) (last + 1 - first) / sampleRate, dropouts, (double) silentFrames / sampleRate, loudness,
                 20.0 * std::log10 (truePeak), 20.0 * std::log10 (samplePeak));
    return 0;
}

struct Picture
{
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> rgb;
};

bool readPng (const char* path, Picture& picture)
{
    png_image image;
    std::memset (&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;

    if (! png_image_begin_read_from_file (&image, path))
    {
        std::fprintf (stderr, "cannot read %s: %s\n", path, image.message);
        return false;
    }

    image.format = PNG_FORMAT_RGB;
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb.resize (PNG_IMAGE_SIZE (image));

    if (! png_image_finish_read (&image, nullptr, picture.rgb.data(), 0, nullptr))
    {
        std::fprintf (stderr, "cannot read %s: %s\n", path, image.message);
        return false;
    }

    return true;
}

int differ (const char* pathA, const char* pathB, char** area)
{
    Picture a, b;

    if (! readPng (pathA, a) || ! readPng (pathB, b))
        return 1;

    const auto x = std::strtoul (area[0], nullptr, 10), y = std::strtoul (area[1], nullptr, 10);
    const auto width = std::strtoul (area[2], nullptr, 10), height = std::strtoul (area[3], nullptr, 10);

    if (a.width != b.width || a.height != b.height || width == 0 || height == 0
        || x + width > a.width || y + height > a.height)
    {
        std::fprintf (stderr, "the pictures are %ux%u and %ux%u; the part %lu,%lu %lux%lu must lie in both\n",
                      (unsigned) a.width, (unsigned) a.height, (unsigned) b.width, (unsigned) b.height, x, y, width, height);
        return 1;
    }

    unsigned long different = 0;

    for (auto row = y; row < y + height; ++row)
        for (auto column = x; column < x + width; ++column)
            different += std::memcmp (&a.rgb[(row * a.width + column) * 3], &b.rgb[(row * b.width + column) * 3], 3) != 0;

    std::printf ("%lu\n", different);
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string verb = argc > 1 ? argv[1] : "";

    if (verb == "programme" && argc == 4)
        return writeProgramme (argv[2], std::atof (argv[3]));

    if (verb == "measure" && argc == 4)
        return measure (argv[2], std::atof (argv[3]));

    if (verb == "differ" && argc == 8)
        return differ (argv[2], argv[3], argv + 4);

    std::fputs ("usage: live-tool programme <file.wav> <seconds>\n"
                "       live-tool measure <file.wav> <seconds to skip>\n"
                "       live-tool differ <a.png> <b.png> <x> <y> <width> <height>\n",
                stderr);
    return 2;
}
