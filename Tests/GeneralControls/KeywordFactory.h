#pragma once
// A control factory for the tests: the editor controls a test names by keyword, everything else
// from the framework's factory. Registered while it lives.

#include "GE/Zul/Control/ZulControlFactory.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class CKeywordFactory : public CZulControlFactory {
public:
    CKeywordFactory() : CZulControlFactory(Registered) {}

    template <class T> CKeywordFactory& Add() { return Add<T>(T::Type()); }
    template <class T> CKeywordFactory& Add(const std::string& type)
    {
        mMakers[type] = [] { return std::unique_ptr<CZulControl>(std::make_unique<T>()); };
        return *this;
    }
    std::unique_ptr<CZulControl> CreateControl(const std::string& type) const override
    {
        const auto it = mMakers.find(type);
        return it != mMakers.end() ? it->second() : CZulControlFactory::CreateControl(type);
    }

private:
    std::map<std::string, std::function<std::unique_ptr<CZulControl>()>> mMakers;
};
