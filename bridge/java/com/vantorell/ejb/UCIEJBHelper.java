package com.vantorell.ejb;

import com.vantorell.jni.UCIHelper;

import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.function.Supplier;

/**
 * The call helper of enterprise beans. No bean server runs here: {@link #createEJB} makes a bean
 * of the local bean class registered under its name (in slash form, "com/x/Cart"); the
 * application, or a test, registers its beans before scripts ask for them. A bean's remove is
 * an ordinary method of its class.
 */
public class UCIEJBHelper extends UCIHelper {
    private static final Map<String, Supplier<Object>> BEANS = new ConcurrentHashMap<>();
    private static volatile String lastName;
    private static volatile String lastProviderUrl;
    private static volatile int created;

    public UCIEJBHelper() {
    }

    /** Registers the bean class of a name ("com.x.Cart" and "com/x/Cart" are the same name). */
    public static void register(String name, Class<?> beanClass) {
        BEANS.put(name.replace('.', '/'), () -> {
            try {
                return beanClass.getConstructor().newInstance();
            } catch (ReflectiveOperationException e) {
                throw new IllegalStateException("bean " + beanClass.getName() + " cannot be made", e);
            }
        });
    }

    public static void unregisterAll() {
        BEANS.clear();
        created = 0;
        lastName = null;
        lastProviderUrl = null;
    }

    /** The name and server address the last creation was asked for (null: no address). */
    public static String lastName() {
        return lastName;
    }

    public static String lastProviderUrl() {
        return lastProviderUrl;
    }

    public static int created() {
        return created;
    }

    /** A new bean of the name, or null with the error fields set. */
    public Object createEJB(String name, String providerUrl) {
        lastName = name;
        lastProviderUrl = providerUrl;
        Supplier<Object> maker = name == null ? null : BEANS.get(name);
        if (maker == null) {
            fail(-1, "no bean " + name + (providerUrl == null ? "" : " at " + providerUrl));
            return null;
        }
        try {
            Object bean = maker.get();
            created++;
            return bean;
        } catch (IllegalStateException e) {
            fail(-1, e.getMessage());
            return null;
        }
    }
}
