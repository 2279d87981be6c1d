#pragma once
// Where pictures come from: the process-wide factory makes every picture the program draws.

#include <memory>

#include "Library/UL/Linux/Picture.h"

namespace UL {

class IPictureFactory {
public:
    virtual ~IPictureFactory() = default;
    virtual std::unique_ptr<APicture> CreatePicture() const = 0;
};

// Makes CPicture objects with resampling off, so scaling is the canvas's.
class CPictureFactory : public IPictureFactory {
public:
    std::unique_ptr<APicture> CreatePicture() const override;
};

// The process-wide factory, made on the first call.
IPictureFactory& PictureFactory();

}  // namespace UL
