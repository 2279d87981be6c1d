#pragma once
// A mutex and the scope object that holds it.

namespace GT {

class IMutex {
public:
    virtual ~IMutex() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

    // Holds the mutex from Lock() (or construction) to Unlock() (or destruction).
    // Lock() and Unlock() only move between holding and not holding, so a second
    // call in a row does nothing. Used by one thread only.
    class CLock {
    public:
        explicit CLock(IMutex& mutex)
            : mMutex(&mutex), mLocked(false)
        {
            Lock();
        }
        CLock(IMutex& mutex, bool locked)
            : mMutex(&mutex), mLocked(false)
        {
            if (locked)
                Lock();
        }
        ~CLock() { Unlock(); }
        CLock(const CLock&) = delete;
        CLock& operator=(const CLock&) = delete;

        void Lock()
        {
            if (!mLocked) {
                mMutex->Lock();
                mLocked = true;
            }
        }
        void Unlock()
        {
            if (mLocked) {
                mMutex->Unlock();
                mLocked = false;
            }
        }

    private:
        IMutex* mMutex;
        bool mLocked;
    };
};

} // namespace GT
