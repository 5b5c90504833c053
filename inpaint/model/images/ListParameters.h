#pragma once

// A parameter read from a list: the operators read it as a bool or an int.
class ParameterValue {
  public:
    virtual ~ParameterValue() = default;
    virtual bool asBool() const = 0;
    virtual int asInt() const = 0;
};

// Parameter list that an operator may own and read its settings from. The system itself
// builds none; callers supply their own implementation.
class ListParameters {
  public:
    virtual ~ListParameters() = default;
    // Parameters by 0-based index.
    virtual const ParameterValue& primaryParameter(int index) const = 0;
    virtual const ParameterValue& secondaryParameter(int index) const = 0;
};
