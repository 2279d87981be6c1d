/*
 * Hands out pictures from one function-local static factory, built on first use and shared by the
 * whole process.
 */
#include "Library/UL/Linux/PictureFactory.h"

namespace UL {

std::unique_ptr<APicture> CPictureFactory::CreatePicture() const
{
    return std::make_unique<CPicture>(false);
}

IPictureFactory& PictureFactory()
{
    static CPictureFactory sFactory;
    return sFactory;
}

}  // namespace UL
