/*
 * Builds file-backed sample iterators. The path overloads first open a located input or output
 * source through the inherited buffer factory. The source overloads then choose the iterator
 * template that matches the source's stream format. A missing stream, or a bit depth with no
 * stream format, gives an empty pointer.
 */
#include "Library/SL/Com/FileSampleIterator.h"

namespace SL {

std::shared_ptr<IInputSampleIterator> CFileSampleIteratorFactory::Create(const std::string& path)
{
    auto source = OpenInputSource(path);
    // A file that could not be opened or located gives a null source, so no iterator is built.
    return source ? CreateInputSampleIterator(*source) : nullptr;
}

std::shared_ptr<IOutputSampleIterator> CFileSampleIteratorFactory::Create(const CSampleAttribute& attribute,
                                                                          const std::string& path,
                                                                          const CWaveFileFormat& format)
{
    auto source = OpenOutputSource(attribute, path, format);
    return source ? CreateOutputSampleIterator(*source) : nullptr;
}

std::shared_ptr<IInputSampleIterator> CFileSampleIteratorFactory::CreateInputSampleIterator(const CInputSource& source)
{
    // Both iterator constructors call clear and seek on the stream at once, so a source without a
    // stream must stop here.
    if (!source.mStream) {
        return nullptr;
    }
    return Private::DispatchStreamFormat(
        source.mAttribute.mBitDepth.GetValue(),
        [&](auto format) -> std::shared_ptr<IInputSampleIterator> {
            // The lambda parameter's type carries the stream format as a compile-time value, which
            // selects the template. The iterator learns the file's byte order from the attribute
            // it is handed.
            return std::make_shared<CFileInputSampleIterator<decltype(format)::value>>(source.mAttribute,
                                                                                       source.mStream, source.mRange);
        },
        std::shared_ptr<IInputSampleIterator>());
}

std::shared_ptr<IOutputSampleIterator> CFileSampleIteratorFactory::CreateOutputSampleIterator(
    const COutputSource& source)
{
    if (!source.mStream) {
        return nullptr;
    }
    return Private::DispatchStreamFormat(
        source.mAttribute.mBitDepth.GetValue(),
        [&](auto format) -> std::shared_ptr<IOutputSampleIterator> {
            // The finalizer is handed to the iterator, whose destructor writes the header for the
            // bytes written so far.
            return std::make_shared<CFileOutputSampleIterator<decltype(format)::value>>(
                source.mAttribute, source.mStream, source.mRange, source.mFinalizer);
        },
        std::shared_ptr<IOutputSampleIterator>());
}

} // namespace SL
