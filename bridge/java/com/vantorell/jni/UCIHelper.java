package com.vantorell.jni;

import java.lang.reflect.Array;
import java.lang.reflect.Constructor;
import java.lang.reflect.Executable;
import java.lang.reflect.Field;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;

/**
 * Calls Java methods, constructors and properties for scripts, which give every argument as text
 * (a String[] for a whole array). One instance serves one operation: {@link #xlateDescriptor}
 * may fix the overload, {@link #resolveMethod} picks the method and says how each argument goes,
 * {@link #callMethod} converts, invokes and puts back what an in/out parameter received.
 *
 * <p>Errors are not thrown: they are left in {@link #lastObjError} (a property-system code,
 * -1 for a Java failure), {@link #lastError} (a message number) and {@link #lastMessage}.
 */
public class UCIHelper {
    /** The runtime's message number for a failed Java call. */
    public static final int JAVA_FAILED = 33243;

    public int lastObjError;
    public int lastError;
    public String lastMessage;
    public Object returnValue;

    private Class<?>[] fixedParameters;
    private Executable chosen;

    // What a class, a name, a count and a fixed overload resolved to, so that a script's loop
    // does not search and sort the class's methods on every call.
    private static final Map<List<Object>, Executable> RESOLVED = new ConcurrentHashMap<>();

    public UCIHelper() {
    }

    /**
     * Fixes the overload from a JNI method descriptor such as "(Ljava/lang/String;I)V" (the
     * result type may be left out): 0, or -1 when it cannot be read or names a missing class.
     */
    public int xlateDescriptor(String descriptor) {
        try {
            String text = descriptor == null ? "" : descriptor.trim();
            if (!text.startsWith("(") || text.indexOf(')') < 0) {
                return fail(-1, "bad descriptor " + text);
            }
            String inside = text.substring(1, text.indexOf(')'));
            List<Class<?>> types = new ArrayList<>();
            int[] at = {0};
            while (at[0] < inside.length()) {
                types.add(typeOf(inside, at));
            }
            fixedParameters = types.toArray(new Class<?>[0]);
            return 0;
        } catch (ClassNotFoundException | IllegalArgumentException e) {
            return fail(-1, "bad descriptor " + descriptor + ": " + e.getMessage());
        }
    }

    private Class<?> typeOf(String text, int[] at) throws ClassNotFoundException {
        char c = text.charAt(at[0]++);
        switch (c) {
            case 'Z': return boolean.class;
            case 'B': return byte.class;
            case 'C': return char.class;
            case 'S': return short.class;
            case 'I': return int.class;
            case 'J': return long.class;
            case 'F': return float.class;
            case 'D': return double.class;
            case 'L': {
                int end = text.indexOf(';', at[0]);
                if (end < 0) {
                    throw new IllegalArgumentException("unclosed class name");
                }
                String name = text.substring(at[0], end).replace('/', '.');
                at[0] = end + 1;
                return Class.forName(name, false, loader());
            }
            case '[':
                return Array.newInstance(typeOf(text, at), 0).getClass();
            default:
                throw new IllegalArgumentException("unknown type " + c);
        }
    }

    private ClassLoader loader() {
        ClassLoader own = Thread.currentThread().getContextClassLoader();
        return own != null ? own : UCIHelper.class.getClassLoader();
    }

    /**
     * Picks the public method of the name (a constructor when name is null) that takes count
     * arguments and answers three characters for each argument, from the last to the first: 'I'
     * when the argument is passed back, 'A' when it goes as a whole array, and the conversion
     * ('B', 'I', 'F', 'L', 'O' an object id, '-' the text as written, 'S' text without amount
     * formatting). Null when nothing fits.
     */
    public String resolveMethod(Class<?> cls, Object object, String name, int count) {
        if (cls == null) {
            fail(-1, "no class");
            return null;
        }
        List<Object> key = Arrays.asList(cls, name == null ? "<init>" : name, count,
                fixedParameters == null ? "" : Arrays.asList((Object[]) fixedParameters));
        Executable known = RESOLVED.get(key);
        if (known != null) {
            return codesOf(known, object, name);
        }
        List<Executable> candidates = new ArrayList<>();
        if (name == null) {
            candidates.addAll(Arrays.asList(cls.getConstructors()));
        } else {
            for (Method method : cls.getMethods()) {
                if (method.getName().equals(name)) {
                    candidates.add(method);
                }
            }
        }
        candidates.removeIf(e -> e.getParameterCount() != count
                || (fixedParameters != null && !Arrays.equals(e.getParameterTypes(), fixedParameters)));
        if (candidates.isEmpty()) {
            fail(-1, (name == null ? "no constructor of " + cls.getName() : "no method " + name + " of "
                    + cls.getName()) + " takes " + count + " argument(s)");
            return null;
        }
        // Text arguments fit text parameters best; ties go by the signature's text, so the same
        // call always picks the same method.
        candidates.sort(Comparator.comparing(UCIHelper::rank).thenComparing(Executable::toGenericString));
        Executable best = candidates.get(0);
        try {
            // A public method declared in a class that is not public (StringBuilder.length).
            best.setAccessible(true);
        } catch (RuntimeException e) {
            // invoke says whether it may be called
        }
        RESOLVED.put(key, best);
        return codesOf(best, object, name);
    }

    private String codesOf(Executable executable, Object object, String name) {
        chosen = executable;
        if (chosen instanceof Method && !Modifier.isStatic(chosen.getModifiers()) && object == null) {
            fail(-1, "method " + name + " needs an object");
            return null;
        }
        StringBuilder codes = new StringBuilder();
        Class<?>[] types = chosen.getParameterTypes();
        for (int i = types.length - 1; i >= 0; i--) {
            codes.append(code(types[i]));
        }
        return codes.toString();
    }

    private static String rank(Executable e) {
        StringBuilder rank = new StringBuilder();
        for (Class<?> type : e.getParameterTypes()) {
            rank.append(weight(type));
        }
        return rank.toString();
    }

    private static char weight(Class<?> type) {
        if (type == String.class) {
            return '0';
        }
        if (type == CharSequence.class) {
            return '1';
        }
        if (type == Object.class) {
            return '2';
        }
        if (type == int.class || type == long.class || type == double.class) {
            return '3';
        }
        if (type == String[].class) {
            return '4';
        }
        if (type.isPrimitive() || isWrapper(type)) {
            return '5';
        }
        return '6';
    }

    private static boolean isWrapper(Class<?> type) {
        return type == Integer.class || type == Long.class || type == Double.class || type == Float.class
                || type == Short.class || type == Byte.class || type == Boolean.class || type == Character.class;
    }

    private static Field holderField(Class<?> type) {
        if (type.isPrimitive() || type.isArray() || isWrapper(type) || type == String.class) {
            return null;
        }
        try {
            Field field = type.getField("value");
            return Modifier.isStatic(field.getModifiers()) ? null : field;
        } catch (NoSuchFieldException e) {
            return null;
        }
    }

    private static String code(Class<?> type) {
        if (type == String[].class) {
            return " A-";
        }
        if (type.isArray()) {
            return "I " + conversion(type.getComponentType());
        }
        Field holder = holderField(type);
        if (holder != null) {
            return "I " + conversion(holder.getType());
        }
        return "  " + conversion(type);
    }

    private static char conversion(Class<?> type) {
        if (type == boolean.class || type == Boolean.class) {
            return 'B';
        }
        if (type == int.class || type == Integer.class || type == short.class || type == Short.class
                || type == byte.class || type == Byte.class) {
            return 'I';
        }
        if (type == double.class || type == Double.class || type == float.class || type == Float.class) {
            return 'F';
        }
        if (type == long.class || type == Long.class) {
            return 'L';
        }
        if (type == String.class || type == CharSequence.class || type == Object.class || type == char.class
                || type == Character.class) {
            return '-';
        }
        return 'O';
    }

    /**
     * Invokes what {@link #resolveMethod} chose with the arguments (texts, String[] for arrays,
     * objects for object ids), keeps the result in {@link #returnValue} and puts what an in/out
     * parameter received back into args (as text, an object for object parameters): 0 or -1.
     */
    public int callMethod(Class<?> cls, Object object, Object[] args) {
        if (chosen == null) {
            return fail(-1, "no method resolved");
        }
        Class<?>[] types = chosen.getParameterTypes();
        if (args == null || args.length != types.length) {
            return fail(-1, "argument count");
        }
        Object[] values = new Object[types.length];
        try {
            for (int i = 0; i < types.length; i++) {
                values[i] = in(types[i], args[i]);
            }
        } catch (IllegalArgumentException e) {
            return fail(-1, "argument: " + e.getMessage());
        }
        try {
            if (chosen instanceof Constructor) {
                returnValue = ((Constructor<?>) chosen).newInstance(values);
            } else {
                Method method = (Method) chosen;
                returnValue = method.invoke(Modifier.isStatic(method.getModifiers()) ? null : object, values);
            }
        } catch (InvocationTargetException e) {
            Throwable cause = e.getCause() != null ? e.getCause() : e;
            return fail(-1, cause.toString());
        } catch (ReflectiveOperationException | IllegalArgumentException e) {
            return fail(-1, e.toString());
        }
        // Numbers, truth values and characters come back as their text, not as objects.
        if (returnValue != null && (isWrapper(returnValue.getClass()))) {
            returnValue = String.valueOf(returnValue);
        }
        for (int i = 0; i < types.length; i++) {
            args[i] = out(types[i], values[i], args[i]);
        }
        return 0;
    }

    private Object in(Class<?> type, Object arg) {
        if (type == String[].class) {
            return arg instanceof String[] ? arg : new String[] {String.valueOf(arg)};
        }
        if (type.isArray()) {
            Object array = Array.newInstance(type.getComponentType(), 1);
            Array.set(array, 0, convert(type.getComponentType(), arg));
            return array;
        }
        Field holder = holderField(type);
        if (holder != null) {
            try {
                Object made = type.getConstructor().newInstance();
                holder.set(made, convert(holder.getType(), arg));
                return made;
            } catch (ReflectiveOperationException e) {
                throw new IllegalArgumentException("holder " + type.getName());
            }
        }
        return convert(type, arg);
    }

    private Object out(Class<?> type, Object value, Object arg) {
        try {
            if (type == String[].class) {
                return value;
            }
            if (type.isArray()) {
                return outValue(type.getComponentType(), Array.get(value, 0));
            }
            Field holder = holderField(type);
            if (holder != null) {
                return outValue(holder.getType(), holder.get(value));
            }
        } catch (IllegalAccessException e) {
            return arg;
        }
        return arg;
    }

    private static Object outValue(Class<?> type, Object value) {
        if (value == null) {
            return null;
        }
        return conversion(type) == 'O' ? value : String.valueOf(value);
    }

    private static Object convert(Class<?> type, Object arg) {
        if (!(arg instanceof String) || type == Object.class) {
            if (arg != null && !type.isPrimitive() && !type.isInstance(arg)) {
                throw new IllegalArgumentException(arg.getClass().getName() + " for " + type.getName());
            }
            return arg;
        }
        String text = ((String) arg).trim();
        try {
            if (type == String.class || type == CharSequence.class) {
                return arg;
            }
            if (type == boolean.class || type == Boolean.class) {
                return Boolean.parseBoolean(text);
            }
            if (type == int.class || type == Integer.class) {
                return text.isEmpty() ? 0 : Integer.parseInt(text);
            }
            if (type == long.class || type == Long.class) {
                return text.isEmpty() ? 0L : Long.parseLong(text);
            }
            if (type == short.class || type == Short.class) {
                return text.isEmpty() ? (short) 0 : Short.parseShort(text);
            }
            if (type == byte.class || type == Byte.class) {
                return text.isEmpty() ? (byte) 0 : Byte.parseByte(text);
            }
            if (type == double.class || type == Double.class) {
                return text.isEmpty() ? 0.0 : Double.parseDouble(text);
            }
            if (type == float.class || type == Float.class) {
                return text.isEmpty() ? 0.0f : Float.parseFloat(text);
            }
            if (type == char.class || type == Character.class) {
                String raw = (String) arg;
                return raw.isEmpty() ? '\0' : raw.charAt(0);
            }
        } catch (NumberFormatException e) {
            throw new IllegalArgumentException("\"" + text + "\" for " + type.getName());
        }
        throw new IllegalArgumentException("text for " + type.getName());
    }

    /** The value of a bean property (getter, is-getter) or public field, as text; null when none. */
    public String getProperty(Object object, String name) {
        if (object == null || name == null || name.isEmpty()) {
            fail(-1, "no object or property");
            return null;
        }
        String cap = Character.toUpperCase(name.charAt(0)) + name.substring(1);
        try {
            for (String getter : new String[] {"get" + cap, "is" + cap}) {
                try {
                    Method method = object.getClass().getMethod(getter);
                    Object value = method.invoke(object);
                    return value == null ? null : String.valueOf(value);
                } catch (NoSuchMethodException e) {
                    // the next form
                }
            }
            Field field = object.getClass().getField(name);
            Object value = field.get(object);
            return value == null ? null : String.valueOf(value);
        } catch (InvocationTargetException e) {
            fail(-1, String.valueOf(e.getCause()));
        } catch (ReflectiveOperationException e) {
            fail(-1, "no property " + name + " of " + object.getClass().getName());
        }
        return null;
    }

    /** Sets a bean property (one-argument setter) or public field from text: 0 or -1. */
    public int setProperty(Object object, String name, String value) {
        if (object == null || name == null || name.isEmpty()) {
            return fail(-1, "no object or property");
        }
        String setter = "set" + Character.toUpperCase(name.charAt(0)) + name.substring(1);
        try {
            for (Method method : object.getClass().getMethods()) {
                if (method.getName().equals(setter) && method.getParameterCount() == 1) {
                    method.invoke(object, convert(method.getParameterTypes()[0], value));
                    return 0;
                }
            }
            Field field = object.getClass().getField(name);
            field.set(object, convert(field.getType(), value));
            return 0;
        } catch (InvocationTargetException e) {
            return fail(-1, String.valueOf(e.getCause()));
        } catch (ReflectiveOperationException | IllegalArgumentException e) {
            return fail(-1, "property " + name + ": " + e.getMessage());
        }
    }

    protected int fail(int code, String message) {
        lastObjError = code;
        lastError = JAVA_FAILED;
        lastMessage = message;
        return code;
    }
}
