// zuvo-make-icon LOGO.png SIZE OUT.png: the logo scaled down for a desktop icon theme.
#include <juce_graphics/juce_graphics.h>

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: zuvo-make-icon LOGO.png SIZE OUT.png" << std::endl;
        return 2;
    }

    const juce::File logoFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const int size = juce::String (argv[2]).getIntValue();
    const juce::File iconFile (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    const auto logo = juce::ImageFileFormat::loadFrom (logoFile);
    if (! logo.isValid() || size < 16 || size > logo.getWidth())
    {
        std::cerr << "zuvo-make-icon: cannot make a " << argv[2] << " px icon from " << argv[1] << std::endl;
        return 1;
    }

    // Halving step by step keeps every source pixel in the average, where one big step would
    // sample the edges of the disc unevenly.
    auto icon = logo.convertedToFormat (juce::Image::ARGB);
    while (icon.getWidth() / 2 >= size)
        icon = icon.rescaled (icon.getWidth() / 2, icon.getHeight() / 2, juce::Graphics::highResamplingQuality);
    if (icon.getWidth() != size)
        icon = icon.rescaled (size, size, juce::Graphics::highResamplingQuality);

    iconFile.deleteFile();
    juce::FileOutputStream out (iconFile);
    juce::PNGImageFormat png;
    if (! out.openedOk() || ! png.writeImageToStream (icon, out))
    {
        std::cerr << "zuvo-make-icon: cannot write " << argv[3] << std::endl;
        return 1;
    }
    return 0;
}
