// Events: the OnClick, OnClose, ... properties of components.
//
// An event is a value of type TEvent<Args...>. It is either bound to a method of some object by the
// method's name (what the form reader does for `OnClick = eConfirmaClick`: the form's method must be
// declared Q_INVOKABLE or as a slot, with exactly the event's parameters), or set from code to any
// callable. Calling an unset event does nothing. Exceptions raised by the handler pass to the caller;
// the controls catch them where Qt hands them an input event (see HandleUnhandledException).
//
// A component declares an event as a Q_PROPERTY of an event type registered with RegisterEventType:
//
//   Q_PROPERTY(TNotifyEvent OnClick READ OnClick WRITE SetOnClick)
//   ...
//   TNotifyEvent OnClick() const { return on_click_; }
//   void SetOnClick(const TNotifyEvent& e) { on_click_ = e; }
//   void Click() { on_click_(this); }
//
// and the form's handler is a method `Q_INVOKABLE void eConfirmaClick(TObject* Sender);`.
#pragma once

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <type_traits>

#include "rtl/persistent.h"

namespace rtl_detail {
// Whether `method` takes exactly the parameters Args (references and const ignored).
template <typename... Args>
bool ParametersMatch(const QMetaMethod& method) {
  if (method.parameterCount() != static_cast<int>(sizeof...(Args))) return false;
  const QMetaType expected[] = {QMetaType::fromType<std::remove_cvref_t<Args>>()..., QMetaType()};
  for (int i = 0; i < method.parameterCount(); ++i) {
    QByteArray name = method.parameterTypes().at(i);
    if (name.endsWith('&')) name.chop(1);
    QMetaType actual = method.parameterMetaType(i);
    if (actual.isValid() && actual == expected[i]) continue;
    QByteArray want = expected[i].name();
    if (want == name) continue;
    // The programs spell the sender's type TObject*.
    if (want == "QObject*" && name == "TObject*") continue;
    if (want.endsWith(name) && want.size() > name.size() && want[want.size() - name.size() - 1] == ':')
      continue;  // a namespaced enumeration spelled without its namespace
    return false;
  }
  return true;
}
}  // namespace rtl_detail

template <typename... Args>
class TEvent {
 public:
  TEvent() = default;
  TEvent(std::nullptr_t) {}  // NOLINT: `OnClick = nullptr` clears the event
  // Any callable taking Args.
  template <typename F, typename = std::enable_if_t<std::is_invocable_v<F&, Args...> &&
                                                    !std::is_same_v<std::decay_t<F>, TEvent>>>
  TEvent(F f) : call_(std::make_shared<std::function<void(Args...)>>(std::move(f))) {}  // NOLINT
  // A member function of `object`.
  template <class C>
  TEvent(C* object, void (C::*method)(Args...))
      : TEvent([object, method](Args... a) { (object->*method)(std::forward<Args>(a)...); }) {}

  // Binds to the method of `target` with meta-method index `index` (as QMetaObject::indexOfMethod
  // gives it). The caller has checked the parameters with Accepts.
  static TEvent BindMethod(QObject* target, int index) {
    TEvent e;
    e.target_ = target;
    e.index_ = index;
    return e;
  }
  static bool Accepts(const QMetaMethod& method) { return rtl_detail::ParametersMatch<Args...>(method); }

  explicit operator bool() const { return call_ || (target_ && index_ >= 0); }
  // Calls the handler; does nothing when the event is unset or its object is gone.
  void operator()(Args... args) const {
    if (call_) {
      (*call_)(std::forward<Args>(args)...);
      return;
    }
    if (!target_ || index_ < 0) return;
    void* argv[] = {nullptr, const_cast<void*>(static_cast<const void*>(std::addressof(args)))...};
    QMetaObject::metacall(target_.data(), QMetaObject::InvokeMetaMethod, index_, argv);
  }

  // For an event bound by name: the object and the method's name (what the writer stores).
  QObject* Target() const { return target_.data(); }
  QString MethodName() const {
    if (!target_ || index_ < 0) return {};
    return QString::fromLatin1(target_->metaObject()->method(index_).name());
  }
  bool operator==(const TEvent& o) const {
    return call_ == o.call_ && target_ == o.target_ && index_ == o.index_;
  }

 private:
  std::shared_ptr<std::function<void(Args...)>> call_;
  QPointer<QObject> target_;
  int index_ = -1;
};

using TNotifyEvent = TEvent<TObject*>;
Q_DECLARE_METATYPE(TNotifyEvent)

// What the form reader and writer need to know of an event type.
struct TEventTypeInfo {
  QMetaType type;
  bool (*accepts)(const QMetaMethod&);
  QVariant (*bind)(QObject* target, int index);
  QObject* (*target)(const QVariant&);
  QString (*method_name)(const QVariant&);
};

// Registers E (a TEvent<...> declared with Q_DECLARE_METATYPE) so that properties of that type can be
// bound by name in stored descriptions. Call once per type at start-up; repeating is harmless.
void RegisterEventTypeInfo(const TEventTypeInfo& info);
// The registration for `type`, or nullptr when it is not an event type.
const TEventTypeInfo* FindEventType(QMetaType type);

template <typename E>
void RegisterEventType() {
  RegisterEventTypeInfo(
      TEventTypeInfo{QMetaType::fromType<E>(), [](const QMetaMethod& m) { return E::Accepts(m); },
                     [](QObject* t, int i) { return QVariant::fromValue(E::BindMethod(t, i)); },
                     [](const QVariant& v) { return v.value<E>().Target(); },
                     [](const QVariant& v) { return v.value<E>().MethodName(); }});
}
